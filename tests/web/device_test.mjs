// device_test.mjs -- the page on the devices people have, in headless Chromium: the screen's
// share of the window from a 2x laptop to a phone held sideways, thin lines at full brightness
// at 1.25 and 1.5 device pixels a page pixel, a phone with nothing below the fold and its zoomed
// screen panned by a finger, and axe-core's judgement of the page idle and with each program.
// Silent unless something fails.
// Usage: node device_test.mjs CASE SITE
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { canvasPicture, settle, startAndAnswer, startProgram, waitForEnd,
         waitForTerminal, runCase } from './browser.mjs';

const [kCase, kSite] = process.argv.slice(2).map((arg, i) => (i === 0 ? arg : resolve(arg)));
const require = createRequire(import.meta.url);

const kLoadPrompt = 'Enter file name of icons to retrieve : ';
const cellX = (column) => 280 + 13 * (column - 1) + 6;
const cellY = (row) => 10 + 12 * (row - 1) + 6;

// A device: page pixels, device pixels a page pixel, and whether it is a phone or tablet.
async function useDevice(page, [width, height, ratio, touch]) {
  await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: !!touch, hasTouch: !!touch });
  await page.reload();
  await page.waitForFunction((w) => document.documentElement.clientWidth === w, {}, width);
  if (!touch) await page.$eval('#lock-pointer', (box) => { box.checked = false; });
}

async function stop(page) {
  await page.click('#stop');
  await waitForEnd(page);
}

// What the page shows: the screen's box, the terminal's font and its line under the cursor, the
// terminal's text area against its box, and whether the page scrolls.
async function shown(page) {
  return page.evaluate(() => {
    const box = (e) => e.getBoundingClientRect().toJSON();
    const rows = document.querySelectorAll('#terminal .xterm-rows > div');
    const cursor = document.querySelector('#terminal .xterm-rows .xterm-cursor');
    const row = cursor ? cursor.closest('.xterm-rows > div') : rows[rows.length - 1];
    const terminal = document.getElementById('terminal');
    return { screen: box(document.getElementById('screen-box')), panel: box(document.getElementById('panel')),
             terminal: box(terminal), text: box(terminal.querySelector('.xterm-screen')),
             font: parseFloat(getComputedStyle(terminal.querySelector('.xterm-rows')).fontSize),
             line: { text: row.textContent.trimEnd(), ...box(row) },
             scrolls: document.documentElement.scrollHeight > window.innerHeight ||
                      document.documentElement.scrollWidth > window.innerWidth,
             layout: document.body.dataset.layout };
  });
}

// The screen's share of the window at each device of the table: at least `least` page pixels
// wide (or `high` high), the terminal's font at least `font`, its text area filling its box, the
// prompt's line and the open screen in view, and no scroll bar.
async function sizesCase(view) {
  const { page } = view;
  const devices = [
    { device: [1024, 768, 2], least: 600, font: 9 },
    { device: [1024, 1366, 2], least: 600, font: 9 },
    { device: [768, 1024, 2, 'touch'], least: 700, font: 9 },
    { device: [844, 390, 3, 'touch'], high: 300, font: 8 },
    { device: [1280, 800, 1], least: 640, font: 12 },
    { device: [1920, 1080, 1.25], least: 640, font: 12 },
  ];
  for (const { device, least = 0, high = 0, font } of devices) {
    const at = device.slice(0, 3).join(' x ');
    await useDevice(page, device);
    await startProgram(page, 'glyphwr');
    await waitForTerminal(page, kLoadPrompt);
    let now = await shown(page);
    assert.ok(now.line.text.endsWith(kLoadPrompt.trim()), `the prompt is the current line at ${at}`);
    assert.ok(now.line.top >= 0 && now.line.bottom <= device[1] && now.line.right <= device[0],
              `the prompt's line in view at ${at}: ${JSON.stringify(now.line)}`);
    assert.ok(now.font >= font, `the terminal's font is ${now.font} px at ${at}`);
    assert.ok(now.text.width >= 0.9 * (now.terminal.width - 12),
              `the terminal's text fills its box at ${at}: ${now.text.width} of ${now.terminal.width}`);
    await page.focus('#terminal .xterm-helper-textarea');
    await page.keyboard.type('glyphtry.dat');
    await page.keyboard.press('Enter');
    await settle(page);
    now = await shown(page);
    const screen = now.screen;
    assert.ok(screen.width - 2 >= least && screen.height - 2 >= high,
              `the screen is ${screen.width - 2} x ${screen.height - 2} page pixels at ${at} (${now.layout})`);
    assert.ok(screen.top >= 0 && screen.bottom <= device[1] && screen.right <= device[0],
              `the screen in view at ${at}: ${JSON.stringify(screen)}`);
    assert.equal(now.scrolls, false, `no scroll bar at ${at}`);
    await stop(page);
  }
}

// The green lines a screenshot shows across the canvas's row (or down its column) through the
// middle of screen pixel `at`: each run of green device pixels is one line, and its brightest
// pixel says how bright the line shows; the canvas's backing store is painted pixel for pixel.
async function shownLines(page, along, at) {
  const shot = await page.screenshot({ encoding: 'base64', captureBeyondViewport: false });
  return page.evaluate(async (png, dir, where) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const drawn = document.createElement('canvas');
    drawn.width = image.width;
    drawn.height = image.height;
    const context = drawn.getContext('2d');
    context.drawImage(image, 0, 0);
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const l = window.glyphPage.program().layout();
    const ratio = window.devicePixelRatio;
    const middle = (i, size, screen) =>
      Math.floor((Math.ceil(i * size / screen) + Math.ceil((i + 1) * size / screen) - 1) / 2);
    const left = Math.round(box.left * ratio), top = Math.round(box.top * ratio);
    // (The canvas's outermost pixels are the screen's black border; left out, the edge the
    // browser snapped the box to does not matter.)
    const data = dir === 'x'
      ? context.getImageData(left + 1, top + l.y + middle(where, l.h, 350), canvas.width - 2, 1).data
      : context.getImageData(left + l.x + middle(where, l.w, 640), top + 1, 1, canvas.height - 2).data;
    const brightest = [];
    let run = -1;
    for (let p = 0; p < data.length; p += 4) {
      const green = data[p] < 40 && data[p + 2] < 40 && data[p + 1] > 20;
      if (green && run < 0) run = 0;
      if (green) run = Math.max(run, data[p + 1]);
      if ((!green || p + 4 === data.length) && run >= 0) {
        brightest.push(run);
        run = -1;
      }
    }
    return brightest;
  }, shot, along, at);
}

// At 1.25 and 1.5 device pixels a page pixel every one of the editor's 25 vertical and 21
// horizontal grid lines shows at full brightness (the palette's green, 170), none blended.
async function brightCase(view) {
  const { page } = view;
  for (const device of [[1920, 1080, 1.25], [1536, 864, 1.25], [1280, 800, 1.5], [1366, 768, 1.5]]) {
    const at = device.join(' x ');
    await useDevice(page, device);
    await startAndAnswer(page, 'glyphwr', [[kLoadPrompt, 'bright.icn\n'], ['(Y/N) ? ', 'y']]);
    for (const [along, where, count] of [['x', cellY(7), 25], ['y', cellX(7), 21]]) {
      const lines = await shownLines(page, along, where);
      assert.equal(lines.length, count, `${along === 'x' ? 'vertical' : 'horizontal'} lines at ${at}: ${lines}`);
      assert.ok(lines.every((g) => g >= 165), `every line at full brightness at ${at}: ${lines}`);
    }
    assert.equal((await shown(page)).scrolls, false, `no scroll bar at ${at}`);
    await stop(page);
  }
}

// The demonstration's report line, as palette indices of its text row on the screen.
async function reportRow(page) {
  const { pixels } = await canvasPicture(page);
  return Array.from(pixels.slice(126 * 640, 140 * 640)).join('');
}

// A phone held upright, 360 x 640: the screen, the whole terminal and the panel in view. The
// demonstration's screen is zoomed: a tap on a menu icon is a click, whose report line is at
// least 12 page pixels high; a one-finger pan scrolls the zoomed screen, so the rest of the line
// comes into view, and clicks nothing.
async function phoneCase(view) {
  const { page } = view;
  await useDevice(page, [360, 640, 3, 'touch']);
  await startAndAnswer(page, 'glyphwr', [[kLoadPrompt, 'phone.icn\n'], ['(Y/N) ? ', 'y']]);
  const now = await shown(page);
  for (const [part, box] of Object.entries({ screen: now.screen, terminal: now.terminal, panel: now.panel }))
    assert.ok(box.top >= 0 && box.bottom <= 640 && box.right <= 360, `the ${part} in view: ${JSON.stringify(box)}`);
  assert.equal(now.scrolls, false, 'nothing below the fold');
  await stop(page);

  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  assert.equal(await page.$eval('#zoom', (b) => b.getAttribute('aria-pressed')), 'true', 'zoomed');
  const zoomed = await page.evaluate(() => {
    const box = document.getElementById('screen-box').getBoundingClientRect();
    const canvas = document.getElementById('screen').getBoundingClientRect();
    return { box: box.toJSON(), sx: canvas.width / 640, sy: canvas.height / 350 };
  });
  const point = (x, y) => [zoomed.box.left + 1 + (x + 0.5) * zoomed.sx, zoomed.box.top + 1 + (y + 0.5) * zoomed.sy];
  const touch = async (steps) => {
    const seen = await page.evaluate(() => window.glyphPage.program().pointerEvents());
    for (const [step, x, y] of steps) {
      if (step === 'start') await page.touchscreen.touchStart(x, y);
      else if (step === 'move') await page.touchscreen.touchMove(x, y);
      else await page.touchscreen.touchEnd();
    }
    await settle(page, seen);
  };
  const before = await reportRow(page);
  // A tap on the menu's second icon (the first ends the demonstration).
  await touch([['start', ...point(30, 40)], ['end']]);
  const clicked = await reportRow(page);
  assert.notEqual(clicked, before, 'a tap on a menu icon is a click: the report line is written');
  assert.ok(14 * zoomed.sy >= 12, `the report line is ${14 * zoomed.sy} page pixels high`);
  // A pan from the right edge to the left: the screen scrolls; no click, so no new report.
  const [x0, y0] = point(300, 100);
  const moves = [['start', x0, y0]];
  for (let dx = 20; dx <= 280; dx += 20) moves.push(['move', x0 - dx, y0]);
  moves.push(['end']);
  await touch(moves);
  await page.waitForFunction(() => document.getElementById('screen-box').scrollLeft > 0, { timeout: 5000 });
  assert.equal(await reportRow(page), clicked, 'a pan clicks nothing');
  const reach = await page.evaluate(() => {
    const box = document.getElementById('screen-box');
    box.scrollLeft = box.scrollWidth;
    return (box.scrollLeft + box.clientWidth) / (box.scrollWidth / 640);
  });
  assert.ok(reach >= 568, `the pan reaches the report's end: screen x ${reach}`);
}

// axe-core finds nothing on the page: idle, with the editor's screen open, with the demonstration
// (on a laptop, and zoomed on a phone), and with the question before an upload that replaces.
async function axeCase(view) {
  const { page } = view;
  const axe = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  const judge = async (state) => {
    // The page's policy admits no script it did not bring; the test's own goes in by the
    // browser's evaluation, which the policy does not govern.
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axe);
    const found = await page.evaluate(async () => {
      const result = await window.axe.run(document, { resultTypes: ['violations'] });
      return result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target).join(', ')}`);
    });
    assert.deepEqual(found, [], `axe-core's violations, ${state}`);
  };
  await useDevice(page, [1280, 800, 1]);
  await page.waitForFunction(() => document.getElementById('file-list').options.length > 0);
  await judge('idle');
  await startAndAnswer(page, 'glyphwr', [[kLoadPrompt, 'glyphtry.dat\n']]);
  await judge('with the editor');
  await stop(page);
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  await judge('with the demonstration');
  await stop(page);
  const folder = await mkdtemp(join(tmpdir(), 'glyph_axe_'));
  try {
    await writeFile(join(folder, 'glyphtry.dat'), new Uint8Array(1920));
    await (await page.$('#upload')).uploadFile(join(folder, 'glyphtry.dat'));
    await page.waitForSelector('#question:not([hidden])');
    await judge('with the question');
    await page.click('#question-no');
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
  await useDevice(page, [390, 844, 3, 'touch']);
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  await judge('with the demonstration zoomed on a phone');
}

const cases = { sizes: sizesCase, bright: brightCase, phone: phoneCase, axe: axeCase };
await runCase('device', cases, kCase, kSite,
              `usage: node device_test.mjs ${Object.keys(cases).join('|')} SITE`);
