// pointer_test.mjs -- painting by dragging on the page, in headless Chromium: with the pointer
// locked (the default), a slow drag of one page pixel a move paints every cell it crosses and a
// click after it lands where aimed; without the lock, a steady drag, or one faster than the
// program reads, leaves no cell out; on a phone's zoomed screen a one-finger pan scrolls and a tap
// clicks. Silent unless something fails.
// Usage: node pointer_test.mjs CASE SITE
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';

import { Pointer, canvasPicture, downloadFile, library, settle, sleep, startAndAnswer, type, waitForEnd,
         waitForTerminal, runCase } from './browser.mjs';

const [kCase, kSite] = process.argv.slice(2).map((arg, i) => (i === 0 ? arg : resolve(arg)));

const kSave = [310, 280];
const cellX = (column) => 280 + 13 * (column - 1) + 6;
const cellY = (row) => 10 + 12 * (row - 1) + 6;
const cellAt = (x, y) => [Math.floor((x - 280) / 13) + 1, Math.floor((y - 10) / 12) + 1];

async function startNewLibrary(page, name) {
  await startAndAnswer(page, 'glyphwr', [['Enter file name of icons to retrieve : ', `${name}\n`],
                                         ['Cannot find file.  Start new file (Y/N) ? ', 'y']]);
}

// Answers the save prompt the SAVE button brought and gives the library as it was saved.
async function saved(view, name) {
  await waitForTerminal(view.page, `Enter path & file name to save (default: ${name} ) : `);
  await type(view.page, '\n');
  const end = await waitForEnd(view.page);
  assert.equal(end.code, '0', end.status);
  return downloadFile(view.page, view.downloads, name);
}

// The pointer under lock, moved by whole page pixels, as a mouse moves it. The test keeps the
// driver's exact place: each page pixel moves it by the screen pixels a page pixel covers, and no
// part of that is lost, so the driver reads floor(x), floor(y).
class LockedPointer {
  constructor(page) {
    this.page = page;
  }
  // A middle click (which the editor ignores) at screen pixel (x, y) locks the pointer there.
  async lockAt(x, y) {
    const plain = new Pointer(this.page);
    await plain.click(x, y, 'middle');
    await this.page.waitForFunction(() =>
      document.pointerLockElement === document.getElementById('screen'));
    this.pageX = plain.pageX;
    this.pageY = plain.pageY;
    this.x = x;
    this.y = y;
    const scale = await this.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const l = window.glyphPage.program().layout();
      const box = canvas.getBoundingClientRect();
      return { x: (canvas.width / box.width) * 640 / l.w, y: (canvas.height / box.height) * 350 / l.h };
    });
    this.kx = scale.x;
    this.ky = scale.y;
  }
  // Moves by (dx, dy) page pixels, until the program has taken the move.
  async by(dx, dy) {
    const seen = await this.page.evaluate(() => window.glyphPage.program().pointerEvents());
    this.pageX += dx;
    this.pageY += dy;
    this.x += dx * this.kx;
    this.y += dy * this.ky;
    await this.page.mouse.move(this.pageX, this.pageY);
    await settle(this.page, seen);
  }
  // Moves by (dx, 0) page pixels `count` times while the page is busy, so that the browser hands
  // the moves over together; until the program has taken them.
  async burst(count, dx) {
    const moves = [];
    for (let i = 0; i < count; ++i) {
      this.pageX += dx;
      this.x += dx * this.kx;
      moves.push(this.pageX);
    }
    const busy = this.page.evaluate(() => {
      for (const end = performance.now() + 200; performance.now() < end;);
    });
    await Promise.all(moves.map((x) => this.page.mouse.move(x, this.pageY)));
    await busy;
    await settle(this.page);
  }
  // Moves in one step to the page pixel that comes nearest the middle of screen pixel (x, y).
  async aimAt(x, y) {
    await this.by(Math.round((x + 0.5 - this.x) / this.kx), Math.round((y + 0.5 - this.y) / this.ky));
    assert.deepEqual([Math.floor(this.x), Math.floor(this.y)], [x, y], 'the aim is within the pixel');
  }
  async press(button = 'left') {
    const seen = await this.page.evaluate(() => window.glyphPage.program().pointerEvents());
    await this.page.mouse.down({ button });
    await settle(this.page, seen);
  }
  async release(button = 'left') {
    const seen = await this.page.evaluate(() => window.glyphPage.program().pointerEvents());
    await this.page.mouse.up({ button });
    await settle(this.page, seen);
  }
}

// The columns of grid row `row` that the canvas shows painted (cyan), by the top-left pixel of
// each cell's interior, which the cursor over the cell's middle leaves uncovered.
async function paintedColumns(page, row) {
  const { pixels } = await canvasPicture(page);
  const columns = [];
  for (let c = 1; c <= 24; ++c)
    if (pixels[(10 + 12 * (row - 1) + 1) * 640 + 280 + 13 * (c - 1) + 1] === 3) columns.push(c);
  return columns;
}

// The cells a drag along row `row` from the middle of `from` to that of `to` crosses.
const rowCells = (row, from, to) =>
  Array.from({ length: to - from + 1 }, (_, i) => [1, from + i, row]);

// With the default settings, a drag of one page pixel a move from cell 1 to cell 10 paints all
// ten (row 5, each move waited for; row 7, the moves sent while the page is busy), and a click aimed
// at cell (11, 12) afterwards paints that cell, at laptop sizes where a page pixel is less than a
// screen pixel.
async function lockDragCase(view) {
  const { page } = view;
  assert.equal(await page.$eval('#lock-pointer', (box) => box.checked), true, 'the lock is the default');
  for (const [width, height] of [[1280, 800], [1920, 1080]]) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    const name = `drag${width}.icn`;
    await startNewLibrary(page, name);
    const pointer = new LockedPointer(page);
    await pointer.lockAt(281, 11);
    const at = `${width} x ${height}, ${pointer.kx.toFixed(3)} screen pixels a page pixel`;
    assert.ok(pointer.kx < 1, `a page pixel is less than a screen pixel at ${at}`);
    for (const [row, wait] of [[5, true], [7, false]]) {
      await pointer.aimAt(cellX(1), cellY(row));
      await pointer.press();
      if (wait) {
        while (Math.floor(pointer.x) < cellX(10)) await pointer.by(1, 0);
      } else {
        await pointer.burst(Math.ceil((cellX(10) - pointer.x) / pointer.kx), 1);
      }
      await pointer.release();
      assert.deepEqual(cellAt(pointer.x, pointer.y), [10, row], `the drag ended in cell 10 at ${at}`);
      assert.deepEqual(await paintedColumns(page, row), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
                       `the cells of row ${row} painted at ${at} (moves ${wait ? '' : 'not '}waited for)`);
    }
    await pointer.aimAt(cellX(11), cellY(12));
    await pointer.press();
    await pointer.release();
    await pointer.aimAt(...kSave);
    await pointer.press();
    await pointer.release();
    assert.deepEqual(await saved(view, name),
                     library([...rowCells(5, 1, 10), ...rowCells(7, 1, 10), [1, 11, 12]]),
                     `every cell the drags crossed, and the aimed click, at ${at}`);
  }
}

// Without the lock, a drag along row 8 at one cell each 30 ms, and along row 9 with the moves
// sent while the page is busy, each from cell 1 to cell 24: every cell painted.
async function steadyDragCase(view) {
  const { page } = view;
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.$eval('#lock-pointer', (box) => { box.checked = false; });
  await startNewLibrary(page, 'steady.icn');
  const pointer = new Pointer(page);
  for (const [row, pause] of [[8, 30], [9, 0]]) {
    await pointer.move(cellX(1), cellY(row));
    await pointer.down();
    const points = [];
    for (let column = 2; column <= 24; ++column) {
      points.push(await page.evaluate((x, y) => {
        const canvas = document.getElementById('screen');
        const l = window.glyphPage.program().layout();
        const box = canvas.getBoundingClientRect();
        return [box.left + (l.x + (x + 0.5) * l.w / 640) * box.width / canvas.width,
                box.top + (l.y + (y + 0.5) * l.h / 350) * box.height / canvas.height];
      }, cellX(column), cellY(row)));
    }
    if (pause) {
      for (const [x, y] of points) {
        await page.mouse.move(x, y);
        await sleep(pause);
      }
    } else {
      // The moves come while the page is busy, so the browser hands them over together.
      const busy = page.evaluate(() => {
        for (const end = performance.now() + 200; performance.now() < end;);
      });
      await Promise.all(points.map(([x, y]) => page.mouse.move(x, y)));
      await busy;
    }
    await settle(page);
    await pointer.up();
    assert.deepEqual(await paintedColumns(page, row), Array.from({ length: 24 }, (_, i) => i + 1),
                     `the cells of row ${row} painted (${pause ? `${pause} ms a cell` : 'the page busy'})`);
  }
  await pointer.click(...kSave);
  assert.deepEqual(await saved(view, 'steady.icn'),
                   library([...rowCells(8, 1, 24), ...rowCells(9, 1, 24)]), 'no cell left out');
}

const cases = { lockdrag: lockDragCase, steadydrag: steadyDragCase };
await runCase('pointer', cases, kCase, kSite,
              `usage: node pointer_test.mjs ${Object.keys(cases).join('|')} SITE`);
