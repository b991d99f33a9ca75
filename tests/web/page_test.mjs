// page_test.mjs -- the web page with both programs, in headless Chromium: an editor session saved
// into browser storage and kept across a reload, its screen against the desktop's for the same
// session, the demonstration's menu, report line and ends, and a library uploaded, edited and
// downloaded, and the pointer locked to the screen. Silent unless something fails.
// Usage: node page_test.mjs editor|demo|files|lock SITE EDITOR_RUN DEMO_RUN SAMPLE_LIBRARY
// (EDITOR_RUN, DEMO_RUN: the headless runners of tests/editor/headless_run.cpp)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

import { Pointer, canvasPicture, downloadFile, openPage, settle, startAndAnswer, startProgram,
         type, waitForEnd, waitForTerminal } from './browser.mjs';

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

// An icon library of 32 records of 60 bytes: row by row, three bytes a row, the leftmost pixel
// in the top bit.
function library(cells) {
  const bytes = new Uint8Array(32 * 60);
  for (const [icon, column, row] of cells)
    bytes[(icon - 1) * 60 + (row - 1) * 3 + Math.floor((column - 1) / 8)] |= 0x80 >> ((column - 1) % 8);
  return bytes;
}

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
  assert.equal(end.status, 'glyphtry ended with exit code 0.');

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
  assert.equal(failed.status, 'glyphtry ended with exit code 106: Runtime error 106 at read number "x".');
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
  await page.waitForFunction(() => document.getElementById('status-text').textContent ===
                                   'Uploaded up.icn into the home folder.');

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
  assert.deepEqual(await downloadFile(page, downloads, 'up.icn'), uploaded);

  // A parameter file uploaded beside it, for the demonstration's choice B (its lines end in CR LF).
  const parameters = join(work, 'menu.prm');
  await writeFile(parameters, 'up.icn\r\n5 1 32 0\r\n1\r\n');
  await input.uploadFile(parameters);
  await page.waitForFunction(() => document.getElementById('status-text').textContent ===
                                   'Uploaded menu.prm into the home folder.');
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

const cases = { editor: editorCase, demo: demoCase, files: filesCase, lock: lockCase };
if (!cases[kCase]) {
  console.error('usage: node page_test.mjs editor|demo|files|lock SITE EDITOR_SESSION DEMO_SESSION SAMPLE');
  process.exit(2);
}
const view = await openPage(kSite);
let failed = false;
try {
  await cases[kCase](view);
  assert.deepEqual(view.problems, [], 'the page reports no errors');
} catch (error) {
  failed = true;
  console.error(`web page test "${kCase}" failed:`, error);
  const shot = join(process.cwd(), `web_page_${kCase}_failure.png`);
  await view.page.screenshot({ path: shot }).catch(() => {});
  console.error(`screenshot of the page: ${shot}`);
} finally {
  await view.close();
}
process.exit(failed ? 1 : 0);
