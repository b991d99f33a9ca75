// page_test.mjs -- the web page with both programs, in headless Chromium: an editor session saved
// into browser storage and kept across a reload, its screen against the desktop's for the same
// session, the demonstration's menu, report line and ends, and a library uploaded, edited and
// downloaded, and the pointer locked to the screen. Silent unless something fails.
// Usage: node page_test.mjs CASE SITE EDITOR_RUN DEMO_RUN SAMPLE_LIBRARY
// (EDITOR_RUN, DEMO_RUN: the headless runners of tests/editor/headless_run.cpp)
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { Pointer, canvasPicture, downloadFile, library, settle, sleep, startAndAnswer,
         startProgram, type, waitForEnd, waitForTerminal, runCase } from './browser.mjs';

const [kCase, kSite, kEditorSession, kDemoSession, kSampleLibrary] =
  process.argv.slice(2).map((arg, i) => (i === 0 ? arg : resolve(arg)));

const kLoadPrompt = 'Enter file name of icons to retrieve : ';
const kNewFileQuestion = 'Cannot find file.  Start new file (Y/N) ? ';
const savePrompt = (name) => `Enter path & file name to save (default: ${name} ) : `;
const kSave = [310, 280];

// The middle of a grid cell's interior, and of thumbnail n's picture.
const cellX = (column) => 280 + 13 * (column - 1) + 6;
const cellY = (row) => 10 + 12 * (row - 1) + 6;
const thumbnail = (n) => [10 + 70 * Math.floor((n - 1) / 8) + 10, 35 * ((n - 1) % 8) + 20 + 10];

// The same session on the headless stand-in: the picture a desktop window shows at its end.
async function desktopPicture(sessionTool, input, readings, files = {}) {
  const folder = await mkdtemp(join(tmpdir(), 'glyph_session_'));
  try {
    for (const [name, from] of Object.entries(files)) await copyFile(from, join(folder, name));
    const pictureFile = join(folder, 'picture.bin');
    await new Promise((done, fail) => {
      const child = execFile(sessionTool, [`--picture=${pictureFile}`, ...readings], { cwd: folder },
                             (error) => (error && error.code !== 250 ? fail(error) : done()));
      child.stdin.end(input);
    });
    return new Uint8Array(await readFile(pictureFile));
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

async function expectSameScreen(page, sessionTool, input, readings, files) {
  const desktop = await desktopPicture(sessionTool, input, readings, files);
  const canvas = await canvasPicture(page);
  assert.equal(canvas.uneven, 0, 'every canvas pixel of a screen pixel shows its colour');
  let differing = 0, first = -1;
  for (let i = 0; i < desktop.length; ++i) {
    if (desktop[i] !== canvas.pixels[i]) {
      ++differing;
      if (first < 0) first = i;
    }
  }
  assert.equal(differing, 0, `${differing} screen pixels differ from the desktop's, the first at ` +
               `(${first % 640}, ${Math.floor(first / 640)}); layout ${JSON.stringify(canvas.layout)}`);
}

// Starts the editor on a new library `name`, up to its graphics screen.
async function startNewLibrary(page, name) {
  await startAndAnswer(page, 'glyphwr', [[kLoadPrompt, `${name}\n`], [kNewFileQuestion, 'y']]);
}

async function noPointerLock(page) {
  // The sessions place the pointer by its position on the page; pointer lock has a test of its own.
  await page.$eval('#lock-pointer', (box) => { box.checked = false; });
}

// (1) and (2): draw, pick a thumbnail, save; the screen as on the desktop; the file after a reload.
async function editorCase(view) {
  const { page, downloads } = view;
  await noPointerLock(page);
  await startNewLibrary(page, 'web.icn');
  await page.waitForFunction(() => document.getElementById('status-detail').textContent
    .startsWith('You answered Y. '), { timeout: 5000 });
  assert.equal(await page.$eval('#screen', (canvas) => getComputedStyle(canvas).cursor), 'none',
               "the page's pointer is hidden over the screen, where the driver draws its own");

  const pointer = new Pointer(page);
  await pointer.click(cellX(3), cellY(2));
  await pointer.click(cellX(20), cellY(1));
  await pointer.click(cellX(5), cellY(7));
  await pointer.click(cellX(5), cellY(7), 'right');
  await pointer.move(cellX(8), cellY(12));
  await pointer.down();
  await pointer.move(cellX(9), cellY(13));
  await pointer.move(cellX(10), cellY(13));
  await pointer.up();
  await pointer.click(...thumbnail(10));
  await pointer.click(cellX(24), cellY(20));
  await pointer.click(cellX(2), cellY(1));
  await expectSameScreen(page, kEditorSession, 'web.icn\ny', pointer.readings);

  await pointer.click(...kSave);
  await waitForTerminal(page, savePrompt('web.icn'));
  await type(page, '\n');
  const end = await waitForEnd(page);
  assert.equal(end.code, '0', end.status);

  const expected = library([[1, 3, 2], [1, 20, 1], [1, 8, 12], [1, 9, 13], [1, 10, 13],
                            [10, 24, 20], [10, 2, 1]]);
  const saved = await downloadFile(page, downloads, 'web.icn');
  assert.equal(saved.length, 1920);
  assert.deepEqual(saved, expected, 'the saved library holds exactly the edits');

  await page.reload();
  const kept = await downloadFile(page, downloads, 'web.icn');
  assert.deepEqual(kept, expected, 'the library is still there after a reload');
}

// (3): choice C shows the sample library's menu; a click on position 2 reports; position 1 ends.
async function demoCase(view) {
  const { page } = view;
  await noPointerLock(page);
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  const files = { 'glyphtry.dat': kSampleLibrary };
  // The driver centres the pointer at its reset; the desktop's first reading finds it there.
  const readings = ['320,175,0'];
  await expectSameScreen(page, kDemoSession, 'c', readings, files);

  const pointer = new Pointer(page);
  await pointer.click(30, 40);
  await expectSameScreen(page, kDemoSession, 'c', readings.concat(pointer.readings), files);

  // A smaller page on a display of two device pixels to a page pixel: the canvas is laid out
  // afresh and redrawn, and the pointer still maps to the pixels it shows.
  const before = await page.evaluate(() => window.glyphPage.program().layout().width);
  await page.setViewport({ width: 1100, height: 800, deviceScaleFactor: 2 });
  await page.waitForFunction((width) => window.glyphPage.program().layout().width !== width, {},
                             before);
  await pointer.click(35, 80);
  await expectSameScreen(page, kDemoSession, 'c', readings.concat(pointer.readings), files);

  await pointer.lastClick(20, 20);
  const end = await waitForEnd(page);
  assert.equal(end.code, '0');
  assert.equal(end.status, 'The demonstration ended.');

  // Run again, and end with the run-time report: the page shows it with the exit code.
  await page.click('#run-again');
  await waitForTerminal(page, '(A/B/C) ? ');
  await type(page, 'a');
  await waitForTerminal(page, 'Enter icon file name : ');
  await type(page, 'glyphtry.dat\n');
  await waitForTerminal(page, 'Enter list of icon numbers to use (last should be 0) : ');
  await type(page, 'x\n');
  const failed = await waitForEnd(page);
  assert.equal(failed.code, '106');
  assert.equal(failed.status, 'glyphtry stopped: Runtime error 106 at read number "x".');
}

// (4): a library uploaded from the user's disk, opened in the editor, saved, downloaded; a
// parameter file uploaded, read by the demonstration.
async function filesCase(view) {
  const { page, work, downloads } = view;
  await page.waitForFunction(() =>
    Array.from(document.querySelectorAll('#file-list option')).some((o) => o.value === 'glyphtry.dat'));
  const uploaded = library([[1, 1, 1], [1, 2, 1], [1, 1, 3], [1, 24, 20], [5, 3, 2], [32, 24, 1],
                            [32, 1, 20]]);
  const source = join(work, 'up.icn');
  await writeFile(source, uploaded);
  const input = await page.$('#upload');
  await input.uploadFile(source);
  await page.waitForFunction(() => document.getElementById('notice').textContent ===
                                   'Uploaded up.icn: an icon library of 32 icons.');

  await noPointerLock(page);
  await startProgram(page, 'glyphwr');
  await waitForTerminal(page, kLoadPrompt);
  // The page's terminal edits the line as it is typed.
  await type(page, 'up.ixx\b\bcn\n');
  await settle(page);
  // The editor puts the pointer on the grid's first cell; the desktop's first reading finds it there.
  await expectSameScreen(page, kEditorSession, 'up.icn\n', ['281,11,0'], { 'up.icn': source });
  const pointer = new Pointer(page);
  await pointer.click(...kSave);
  await waitForTerminal(page, savePrompt('up.icn'));
  await type(page, '\n');
  const end = await waitForEnd(page);
  assert.equal(end.code, '0', end.status);
  assert.equal(end.status, 'Saved up.icn (1,920 bytes).');
  // The saved file is the one chosen in the list.
  await page.waitForFunction(() => document.getElementById('file-list').value === 'up.icn');
  assert.deepEqual(await downloadFile(page, downloads, 'up.icn'), uploaded);

  // A 20-byte text over the library: the page asks first and names it for what it is; kept,
  // the library is as it was, and "Run it again" is still there.
  await mkdir(join(work, 'other'));
  const wrong = join(work, 'other', 'up.icn');
  await writeFile(wrong, 'not icons at all...\n');
  await input.uploadFile(wrong);
  await page.waitForSelector('#question:not([hidden])');
  assert.equal(await page.$eval('#question-text', (p) => p.textContent),
               'up.icn is in the home folder already. Replace it with the uploaded up.icn ' +
               '(not a library: 20 bytes, a library has 1,920)?');
  await page.click('#question-no');
  await page.waitForFunction(() => document.getElementById('notice').textContent === 'Kept the old up.icn.');
  assert.deepEqual(await downloadFile(page, downloads, 'up.icn'), uploaded);
  assert.equal(await page.$eval('#run-again', (button) => button.hidden), false,
               'an upload leaves "Run it again" as it was');

  // A file dropped onto the page goes in as a chosen one does.
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.icn'));
    for (const type of ['dragover', 'drop'])
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Array.from(uploaded));
  await page.waitForFunction(() => document.getElementById('notice').textContent ===
                                   'Uploaded dropped.icn: an icon library of 32 icons.');
  assert.deepEqual(await downloadFile(page, downloads, 'dropped.icn'), uploaded);

  // A parameter file uploaded beside it, for the demonstration's choice B (its lines end in CR LF).
  const parameters = join(work, 'menu.prm');
  await writeFile(parameters, 'up.icn\r\n5 1 32 0\r\n1\r\n');
  await input.uploadFile(parameters);
  await page.waitForFunction(() => document.getElementById('notice').textContent ===
                                   'Uploaded menu.prm: a parameter file: icons 5, 1, 32 of up.icn, exit at 1.');
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'b'],
                                          ['Enter file name with menu parameters : ', 'menu.prm\n']]);
  await expectSameScreen(page, kDemoSession, 'bmenu.prm\n', ['320,175,0'],
                         { 'up.icn': source, 'menu.prm': parameters });
  await new Pointer(page).lastClick(20, 20);
  assert.equal((await waitForEnd(page)).code, '0');
}

// Pointer lock: a click on the screen locks the pointer; then moves are relative, scaled from page
// to screen pixels, and go on from the driver's position. Then the page's button that closes the
// screen.
async function lockCase(view) {
  const { page } = view;
  await startNewLibrary(page, 'lock.icn');
  const pointer = new Pointer(page);
  // A middle click, which the editor ignores, at the pointer's place on the grid locks it.
  await pointer.click(281, 11, 'middle');
  await page.waitForFunction(() => document.pointerLockElement === document.getElementById('screen'));
  // 80 page pixels to the right: the driver moves by as many screen pixels as they show.
  const { w } = await page.evaluate(() => window.glyphPage.program().layout());
  await pointer.moveBy(80, 0, 281 + Math.floor((80 * 640) / w), 11);
  await pointer.down();
  await pointer.up();
  await expectSameScreen(page, kEditorSession, 'lock.icn\ny', pointer.readings);

  // Escape frees the pointer (the browser's own key, which a test's key presses do not reach: the
  // page's call stands in for it); the page's close button acts as the window's: the editor
  // saves, as after SAVE.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.pointerLockElement === null);
  await page.click('#close-screen');
  await waitForTerminal(page, savePrompt('lock.icn'));
  await type(page, '\n');
  const end = await waitForEnd(page);
  assert.equal(end.code, '0', end.status);
  assert.deepEqual(await downloadFile(page, view.downloads, 'lock.icn'),
                   library([[1, 5, 1]]), 'the click under pointer lock set cell (5, 1)');
}


// The green lines the canvas shows across one row (or down one column) of its pixels: each run
// of green pixels is one line. A column dropped in the scaling makes a line vanish or two merge.
// `dim`: a canvas with fewer pixels than the screen, where a line shows in any shade of green.
async function greenLines(page, along, at, dim = false) {
  return page.evaluate((dir, where, anyGreen) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const green = (x, y) => {
      const p = (y * canvas.width + x) * 4;
      if (anyGreen) return data[p] === 0 && data[p + 1] > 0 && data[p + 2] === 0;
      return data[p] === 0x00 && data[p + 1] === 0xAA && data[p + 2] === 0x00;
    };
    const length = dir === 'x' ? canvas.width : canvas.height;
    let runs = 0, inRun = false;
    for (let i = 0; i < length; ++i) {
      const g = dir === 'x' ? green(i, where) : green(where, i);
      if (g && !inRun) ++runs;
      inRun = g;
    }
    return runs;
  }, along, at, dim);
}

// The canvas pixel through the middle of screen pixel (x, y): of the canvas pixels that show it
// (screen pixel i starts at ceil(i * w / 640)), or, on a canvas with fewer pixels than the screen,
// the one its middle falls in.
async function canvasPixel(page, x, y) {
  return page.evaluate((sx, sy) => {
    const l = window.glyphPage.program().layout();
    const middle = (i, size, screen) => (size < screen ? Math.floor((i + 0.5) * size / screen)
      : Math.floor((Math.ceil(i * size / screen) + Math.ceil((i + 1) * size / screen) - 1) / 2));
    return [l.x + middle(sx, l.w, 640), l.y + middle(sy, l.h, 350)];
  }, x, y);
}

// The laptops most people have, at a device pixel a page pixel: every one of the editor's 25
// vertical and 21 horizontal grid lines shows in the canvas, which has a device pixel for each
// screen pixel; and on a phone, shrunk.
async function gridCase(view) {
  const { page } = view;
  await noPointerLock(page);
  const sizes = [[1280, 800], [1366, 768], [1440, 900]];
  await page.setViewport({ width: sizes[0][0], height: sizes[0][1], deviceScaleFactor: 1 });
  await startNewLibrary(page, 'grid.icn');
  for (const [width, height] of sizes) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    // Until the program has drawn the canvas at its new size.
    await page.waitForFunction((w) => {
      const canvas = document.getElementById('screen');
      return document.documentElement.clientWidth === w && canvas.clientWidth === canvas.width &&
             window.glyphPage.program().layout().width === canvas.width;
    }, {}, width);
    await settle(page);
    const layout = await page.evaluate(() => window.glyphPage.program().layout());
    const at = `${width} x ${height}, picture ${layout.w} x ${layout.h}`;
    assert.ok(layout.w >= 640 && layout.h >= 350, `a device pixel for each screen pixel at ${at}`);
    // Through the middle of cell row 7 and of cell column 7 (in no line of the other way).
    const [, rowY] = await canvasPixel(page, 0, cellY(7));
    const [columnX] = await canvasPixel(page, cellX(7), 0);
    assert.equal(await greenLines(page, 'x', rowY), 25, `vertical grid lines at ${at}`);
    assert.equal(await greenLines(page, 'y', columnX), 21, `horizontal grid lines at ${at}`);
    const box = await page.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
    assert.ok(box.bottom <= height && box.right <= width, `the screen in view at ${at}`);
  }

  // A phone's width at a device pixel a page pixel has fewer pixels than the screen: the lines
  // still all show, dimmer, none dropped and none merged.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1 });
  await page.waitForFunction(() => {
    const canvas = document.getElementById('screen');
    return canvas.width < 640 && canvas.clientWidth === canvas.width &&
           window.glyphPage.program().layout().width === canvas.width;
  });
  await settle(page);
  const [, rowY] = await canvasPixel(page, 0, cellY(7));
  const [columnX] = await canvasPixel(page, cellX(7), 0);
  assert.equal(await greenLines(page, 'x', rowY, true), 25, 'vertical grid lines on a phone');
  assert.equal(await greenLines(page, 'y', columnX, true), 21, 'horizontal grid lines on a phone');
}

// The terminal's line under its cursor, as a box on the page, with its text.
async function cursorLine(page) {
  return page.evaluate(() => {
    const rows = document.querySelectorAll('#terminal .xterm-rows > div');
    const cursor = document.querySelector('#terminal .xterm-rows .xterm-cursor');
    const row = cursor ? cursor.closest('.xterm-rows > div') : rows[rows.length - 1];
    const text = row.textContent.replace(/\s+$/, '');
    const range = document.createRange();
    range.selectNodeContents(row);
    const ink = range.getBoundingClientRect();
    return { text, top: row.getBoundingClientRect().top, bottom: row.getBoundingClientRect().bottom,
             right: ink.right };
  });
}

// At every window size a program's screen and the terminal's current line are in view without
// scrolling; on a phone the two stack and the terminal's whole line fits the width.
async function layoutCase(view) {
  const { page } = view;
  await page.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1 });
  await startProgram(page, 'glyphtry');
  await waitForTerminal(page, '(A/B/C) ? ');
  const sizes = [[1024, 768, 1], [1280, 720, 1], [1920, 1080, 1], [2560, 1440, 1], [390, 844, 3],
                 [390, 844, 1]];
  for (const [width, height, ratio] of sizes) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await page.waitForFunction((w) => document.documentElement.clientWidth <= w &&
                                      document.documentElement.clientWidth > w - 20, {}, width);
    await sleep(200);
    const at = `${width} x ${height} at ${ratio}`;
    const line = await cursorLine(page);
    assert.ok(line.text.endsWith('(A/B/C) ?'), `the prompt is the current line at ${at}: "${line.text}"`);
    assert.ok(line.top >= 0 && line.bottom <= height, `the prompt's line in view at ${at}`);
    assert.ok(line.right <= width, `the prompt's line whole at ${at}: right edge ${line.right}`);
    const screen = await page.$eval('#screen', (c) => c.getBoundingClientRect().toJSON());
    assert.ok(screen.top >= 0 && screen.bottom <= height && screen.right <= width + 1,
              `the screen in view at ${at}: ${JSON.stringify(screen)}`);
    if (width < 600) {
      const terminal = await page.$eval('#terminal', (t) => t.getBoundingClientRect().toJSON());
      assert.ok(terminal.top >= screen.bottom, `on a phone the terminal is under the screen`);
    }
  }

  // Started on a phone, the demonstration shows its menu's icons (24 x 20 screen pixels) big
  // enough for a finger.
  await page.click('#stop');
  await waitForEnd(page);
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  const icon = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { w: 24 * box.width / 640, h: 20 * box.height / 350 };
  });
  assert.ok(icon.w >= 28 && icon.h >= 28, `a menu icon is ${icon.w} x ${icon.h} page pixels`);
}

// Leaving the page with unsaved icons keeps them in NAME.save, as a hang-up does on the desktop,
// and the next visit says so; the Stop button ends the editor as Ctrl-C does, the rescue included
// (the name taken, it goes on to NAME.save.1); a page the browser freezes is hung up as well;
// Ctrl-C before the editing ends it at once.
async function rescueCase(view) {
  const { page, downloads } = view;
  await noPointerLock(page);
  await startNewLibrary(page, 'web.lib');
  const pointer = new Pointer(page);
  await pointer.click(cellX(2), cellY(1));
  await pointer.click(cellX(24), cellY(19));
  await page.reload();
  await page.waitForFunction(() => document.getElementById('notice').textContent ===
                                   'The unsaved icons of web.lib were kept in web.lib.save.');
  await page.waitForFunction(() => document.getElementById('file-list').value === 'web.lib.save');
  const kept = library([[1, 2, 1], [1, 24, 19]]);
  assert.deepEqual(await downloadFile(page, downloads, 'web.lib.save'), kept);

  await noPointerLock(page);
  await startNewLibrary(page, 'web.lib');
  const again = new Pointer(page);
  await again.click(cellX(5), cellY(20));
  await page.click('#stop');
  const end = await waitForEnd(page);
  assert.equal(end.code, '130');
  assert.equal(end.status, 'Stopped. The unsaved icons are in web.lib.save.1.');
  await page.waitForFunction(() => document.getElementById('file-list').value === 'web.lib.save.1');
  assert.deepEqual(await downloadFile(page, downloads, 'web.lib.save.1'), library([[1, 5, 20]]));

  // A hidden page that the browser freezes may be thrown away: it is a hang-up too.
  await startNewLibrary(page, 'frozen.lib');
  await new Pointer(page).click(cellX(1), cellY(1));
  // (The browser's own freeze of a page under test comes and goes unreliably; the event it
  // dispatches first stands in for it.)
  await page.evaluate(() => document.dispatchEvent(new Event('freeze')));
  const frozen = await waitForEnd(page);
  assert.equal(frozen.code, '129');
  assert.equal(frozen.status, 'Stopped. The unsaved icons are in frozen.lib.save.');

  await startProgram(page, 'glyphwr');
  await waitForTerminal(page, kLoadPrompt);
  await page.focus('#terminal .xterm-helper-textarea');
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  const interrupted = await waitForEnd(page);
  assert.equal(interrupted.code, '130');
  assert.equal(interrupted.status, 'Stopped.');
}

// The keyboard alone: Tab and Shift+Tab leave the terminal, the upload is a button, and the
// terminal's question is copied where a screen reader reads it.
async function keyboardCase(view) {
  const { page } = view;
  await startProgram(page, 'glyphwr');
  await waitForTerminal(page, kLoadPrompt);
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return e.closest('#terminal') ? 'terminal' : e.id || e.dataset.program || e.tagName;
  });
  await page.waitForFunction(() => document.activeElement.closest('#terminal') !== null);
  assert.equal(await page.$eval('#prompt-copy', (p) => p.textContent), kLoadPrompt.trim());
  await page.keyboard.press('Tab');
  assert.notEqual(await focused(), 'terminal', 'Tab leaves the terminal');
  await page.focus('#terminal .xterm-helper-textarea');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.notEqual(await focused(), 'terminal', 'Shift+Tab leaves the terminal');
  // Nothing of the Tabs reached the program: the answer is as typed.
  await type(page, 'kb.icn\n');
  await waitForTerminal(page, `${kLoadPrompt}kb.icn`);
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const buttons = [];
  const walk = (node) => {
    if (node.role === 'button') buttons.push(node.name);
    (node.children || []).forEach(walk);
  };
  walk(tree);
  assert.ok(buttons.includes('Upload…'), `the upload is a button: ${buttons.join(', ')}`);
  assert.ok(buttons.includes('Stop'), `a Stop button while a program runs: ${buttons.join(', ')}`);
}

// Touch with the default settings: the pointer is never locked, a drag along a grid row paints
// that row, and the page's right button clears a cell.
async function touchCase(view) {
  const { page, downloads } = view;
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1, hasTouch: true });
  assert.equal(await page.$eval('#lock-pointer', (box) => box.checked), true);
  await startNewLibrary(page, 'touch.icn');
  const touch = async (step, x, y) => {
    const seen = await page.evaluate(() => window.glyphPage.program().pointerEvents());
    if (step === 'end') {
      await page.touchscreen.touchEnd();
    } else {
      const [px, py] = await page.evaluate((sx, sy) => {
        const canvas = document.getElementById('screen');
        const l = window.glyphPage.program().layout();
        const box = canvas.getBoundingClientRect();
        return [box.left + (l.x + (sx + 0.5) * l.w / 640) * box.width / canvas.width,
                box.top + (l.y + (sy + 0.5) * l.h / 350) * box.height / canvas.height];
      }, x, y);
      if (step === 'start') await page.touchscreen.touchStart(px, py);
      else await page.touchscreen.touchMove(px, py);
    }
    await settle(page, seen);
  };
  await touch('start', cellX(3), cellY(18));
  for (let column = 4; column <= 9; ++column) await touch('move', cellX(column), cellY(18));
  await touch('end');
  assert.equal(await page.evaluate(() => document.pointerLockElement), null, 'touch never locks');
  await page.click('#touch-right');
  await touch('start', cellX(6), cellY(18));
  await touch('end');
  await page.click('#touch-right');
  await touch('start', ...kSave);
  await touch('end');
  await waitForTerminal(page, savePrompt('touch.icn'));
  await type(page, '\n');
  const end = await waitForEnd(page);
  assert.equal(end.status, 'Saved touch.icn (1,920 bytes).');
  assert.deepEqual(await downloadFile(page, downloads, 'touch.icn'),
                   library([3, 4, 5, 7, 8, 9].map((column) => [1, column, 18])));
}

const cases = { editor: editorCase, demo: demoCase, files: filesCase, lock: lockCase, grid: gridCase,
                layout: layoutCase, rescue: rescueCase, keyboard: keyboardCase, touch: touchCase };
await runCase('page', cases, kCase, kSite,
              'usage: node page_test.mjs CASE SITE EDITOR_SESSION DEMO_SESSION SAMPLE\n' +
                `  CASE: ${Object.keys(cases).join(' | ')}`);
