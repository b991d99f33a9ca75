// browser.mjs -- headless Chromium on the web build's page, for the page's tests and benchmark: a
// server on a free port, a fresh profile, and the steps a person takes on the page
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';

import { serveSite } from '../../tools/serve.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

export const kChromium = process.env.GLYPH_CHROMIUM || '/usr/bin/chromium';

// Starts the server and the browser and, unless `visit` is false, opens the page; `close()` ends
// both and removes the profile and downloads.
export async function openPage(site, { visit = true } = {}) {
  const server = await serveSite(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const work = await mkdtemp(join(tmpdir(), 'glyph_web_'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${join(work, 'profile')}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Exactly these flags: none of puppeteer's own.
  const browser = await puppeteer.launch({ executablePath: kChromium, headless: false, args,
                                           ignoreDefaultArgs: true,
                                           defaultViewport: { width: 1500, height: 950 } });
  const page = (await browser.pages())[0] || (await browser.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  const downloads = join(work, 'downloads');
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  if (visit) await page.goto(url);
  const close = async () => {
    await browser.close().catch(() => {});
    server.close();
    await rm(work, { recursive: true, force: true });
  };
  return { browser, page, url, work, downloads, problems, close };
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

export async function terminalText(page) {
  return page.$eval('#terminal .xterm-rows', (rows) => rows.innerText);
}

// Until the terminal shows `text`; a line the terminal wrapped counts as one.
export async function waitForTerminal(page, text) {
  await page.waitForFunction((wanted) => {
    const rows = document.querySelector('#terminal .xterm-rows');
    return rows && rows.innerText.replace(/\n/g, '').includes(wanted);
  }, { timeout: 15000 }, text);
}

// Types into the page's terminal, as a person at the keyboard ('\n' Enter, '\b' Backspace).
export async function type(page, text) {
  await page.focus('#terminal .xterm-helper-textarea');
  for (const ch of text) {
    if (ch === '\n') await page.keyboard.press('Enter');
    else if (ch === '\b') await page.keyboard.press('Backspace');
    else await page.keyboard.type(ch);
  }
}

// Until the program waits with nothing left for it to take, once the canvas has seen more than
// `seen` pointer events.
export async function settle(page, seen = -1) {
  await page.waitForFunction((count) => {
    const program = window.glyphPage.program();
    return program && program.pointerEvents() > count && program.waiting();
  }, { timeout: 15000 }, seen);
}

async function pointerEvents(page) {
  return page.evaluate(() => window.glyphPage.program().pointerEvents());
}

export async function startProgram(page, name) {
  await page.click(`[data-program=${name}]`);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
}

// Starts a program and answers its questions, each [what the terminal shows, what to type], up
// to the first wait for the mouse.
export async function startAndAnswer(page, name, answers) {
  await startProgram(page, name);
  for (const [question, keys] of answers) {
    await waitForTerminal(page, question);
    await type(page, keys);
  }
  await settle(page);
}

export async function waitForEnd(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 15000 });
  return page.evaluate(() => ({ code: document.body.dataset.exitCode,
                                status: document.getElementById('status-text').textContent }));
}

// The page point in the middle of the first canvas pixel that shows screen pixel (x, y).
async function screenPoint(page, x, y) {
  return page.evaluate((sx, sy) => {
    const canvas = document.getElementById('screen');
    const layout = window.glyphPage.program().layout();
    const box = canvas.getBoundingClientRect();
    const wx = layout.x + Math.ceil(sx * layout.w / 640);
    const wy = layout.y + Math.ceil(sy * layout.h / 350);
    return { x: box.left + (wx + 0.5) * box.width / canvas.width,
             y: box.top + (wy + 0.5) * box.height / canvas.height };
  }, x, y);
}

const kButtonBits = { left: 1, right: 2, middle: 4 };

// Pointer steps at screen pixels; each waits until the program has taken it. `readings` collects
// the pointer state after each step, for the same session on the headless stand-in.
export class Pointer {
  constructor(page) {
    this.page = page;
    this.readings = [];
    this.x = 0;
    this.y = 0;
    this.buttons = 0;
    this.pageX = 0;
    this.pageY = 0;
  }
  note() {
    this.readings.push(`${this.x},${this.y},${this.buttons}`);
  }
  async move(x, y) {
    const at = await screenPoint(this.page, x, y);
    const seen = await pointerEvents(this.page);
    await this.page.mouse.move(at.x, at.y);
    this.pageX = at.x;
    this.pageY = at.y;
    this.x = x;
    this.y = y;
    this.note();
    await settle(this.page, seen);
  }
  // Under pointer lock: a move by page pixels, which the test expects to take the driver to
  // screen pixel (x, y).
  async moveBy(dx, dy, x, y) {
    this.pageX += dx;
    this.pageY += dy;
    const seen = await pointerEvents(this.page);
    await this.page.mouse.move(this.pageX, this.pageY);
    this.x = x;
    this.y = y;
    this.note();
    await settle(this.page, seen);
  }
  async down(button = 'left') {
    const seen = await pointerEvents(this.page);
    await this.page.mouse.down({ button });
    this.buttons |= kButtonBits[button];
    this.note();
    await settle(this.page, seen);
  }
  async up(button = 'left') {
    const seen = await pointerEvents(this.page);
    await this.page.mouse.up({ button });
    this.buttons &= ~kButtonBits[button];
    this.note();
    await settle(this.page, seen);
  }
  async click(x, y, button = 'left') {
    await this.move(x, y);
    await this.down(button);
    await this.up(button);
  }
  // A click that ends the program: nothing waits for the program afterwards.
  async lastClick(x, y) {
    const at = await screenPoint(this.page, x, y);
    await this.page.mouse.move(at.x, at.y);
    await this.page.mouse.down();
    await this.page.mouse.up();
  }
}

const kPalette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// The 640 x 350 picture on the canvas, as palette indices (255: a colour not in the palette),
// with the count of canvas pixels that differ from the first pixel of their screen pixel.
export async function canvasPicture(page) {
  const result = await page.evaluate((palette) => {
    const canvas = document.getElementById('screen');
    const layout = window.glyphPage.program().layout();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map(palette.map((rgb, i) => [rgb, i]));
    const colStart = [], rowStart = [];
    for (let i = 0; i <= 640; ++i) colStart.push(Math.ceil(i * layout.w / 640));
    for (let i = 0; i <= 350; ++i) rowStart.push(Math.ceil(i * layout.h / 350));
    const rgbAt = (wx, wy) => {
      const p = (wy * canvas.width + wx) * 4;
      return (data[p] << 16) | (data[p + 1] << 8) | data[p + 2];
    };
    const indices = new Array(640 * 350);
    let uneven = 0;
    for (let y = 0; y < 350; ++y) {
      for (let x = 0; x < 640; ++x) {
        const first = rgbAt(layout.x + colStart[x], layout.y + rowStart[y]);
        indices[y * 640 + x] = index.has(first) ? index.get(first) : 255;
        for (let wy = rowStart[y]; wy < rowStart[y + 1]; ++wy)
          for (let wx = colStart[x]; wx < colStart[x + 1]; ++wx)
            if (rgbAt(layout.x + wx, layout.y + wy) !== first) ++uneven;
      }
    }
    return { indices: indices.join(','), uneven, layout };
  }, kPalette);
  return { pixels: Uint8Array.from(result.indices.split(',').map(Number)), uneven: result.uneven,
           layout: result.layout };
}

// An icon library of 32 records of 60 bytes holding the cells [icon, column, row] given: row by
// row, three bytes a row, the leftmost pixel in the top bit.
export function library(cells) {
  const bytes = new Uint8Array(32 * 60);
  for (const [icon, column, row] of cells)
    bytes[(icon - 1) * 60 + (row - 1) * 3 + Math.floor((column - 1) / 8)] |= 0x80 >> ((column - 1) % 8);
  return bytes;
}

// Downloads `name` from the home folder through the page's button; returns its bytes.
export async function downloadFile(page, downloads, name) {
  await page.waitForFunction((wanted) =>
    Array.from(document.querySelectorAll('#file-list option')).some((o) => o.value === wanted),
    { timeout: 15000 }, name);
  await page.select('#file-list', name);
  await rm(join(downloads, name), { force: true });
  await page.click('#download');
  for (let i = 0; i < 200; ++i) {
    const entries = await readdir(downloads).catch(() => []);
    if (entries.includes(name) && !entries.some((e) => e.endsWith('.crdownload')))
      return new Uint8Array(await readFile(join(downloads, name)));
    await sleep(50);
  }
  throw new Error(`the download of ${name} did not arrive`);
}

// Runs the case `name` of a test file's `cases` on a fresh page of `site`, as ctest runs one: quiet
// when it passes and the page reported no errors; otherwise the error and a screenshot of the page
// (web_KIND_NAME_failure.png), and exit 1. An unknown case prints `usage` and exits 2. With
// `folder`, each case is also given a temporary folder of its own, removed afterwards.
export async function runCase(kind, cases, name, site, usage, { folder = false } = {}) {
  if (!cases[name]) {
    console.error(usage);
    process.exit(2);
  }
  const view = await openPage(site);
  const work = folder ? await mkdtemp(join(tmpdir(), `glyph_${kind}_`)) : undefined;
  let failed = false;
  try {
    await cases[name](view, work);
    assert.deepEqual(view.problems, [], 'the page reports no errors');
  } catch (error) {
    failed = true;
    console.error(`web ${kind} test "${name}" failed:`, error);
    const shot = join(process.cwd(), `web_${kind}_${name}_failure.png`);
    await view.page.screenshot({ path: shot }).catch(() => {});
    console.error(`screenshot of the page: ${shot}`);
  } finally {
    await view.close();
    if (work) await rm(work, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}
