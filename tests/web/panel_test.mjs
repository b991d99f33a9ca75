// panel_test.mjs -- what the page's panel says, in headless Chromium: an upload that fails is said
// in words and the next one works, the question before a replacing upload stands alone, a notice
// never moves the screen, and the screen's hint fits the program. Silent unless something fails.
// Usage: node panel_test.mjs CASE SITE
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';

import { library, settle, startAndAnswer, waitForEnd, runCase } from './browser.mjs';

const [kCase, kSite] = process.argv.slice(2).map((arg, i) => (i === 0 ? arg : resolve(arg)));
const kLoadPrompt = 'Enter file name of icons to retrieve : ';

async function noticeIs(page, text) {
  await page.waitForFunction((wanted) => document.getElementById('notice').textContent === wanted,
                             { timeout: 15000 }, text);
}

// a.icn uploaded twice: the page asks, and the question is all the panel says; b.icn, chosen
// meanwhile and deleted from the disk before its turn, is said to be unreadable once "Keep" is
// answered; c.icn, uploaded after, goes in.
async function uploadsCase(view, folder) {
  const { page } = view;
  const input = await page.$('#upload');
  const icons = library([[1, 1, 1], [2, 24, 20]]);
  for (const name of ['a.icn', 'b.icn', 'c.icn']) await writeFile(join(folder, name), icons);
  await input.uploadFile(join(folder, 'a.icn'));
  await noticeIs(page, 'Uploaded a.icn: an icon library of 32 icons.');
  await input.uploadFile(join(folder, 'a.icn'));
  await page.waitForSelector('#question:not([hidden])');
  assert.match(await page.$eval('#question-text', (p) => p.textContent),
               /^a\.icn is in the home folder already\. Replace it with the uploaded a\.icn /);
  assert.equal(await page.$eval('#notice', (p) => p.textContent), '',
               'the earlier notice is gone while the page asks');
  await input.uploadFile(join(folder, 'b.icn'));
  await rm(join(folder, 'b.icn'));
  await page.click('#question-no');
  // ("Kept the old a.icn." comes first, for as long as b.icn's turn takes.)
  await noticeIs(page, 'Could not upload b.icn: the browser could not read it (was it moved or ' +
                       'deleted since it was chosen?).');
  await input.uploadFile(join(folder, 'c.icn'));
  await noticeIs(page, 'Uploaded c.icn: an icon library of 32 icons.');
  await page.waitForFunction(() => document.getElementById('file-list').value === 'c.icn');
  assert.deepEqual(await page.$$eval('#file-list option', (options) => options.map((o) => o.value)),
                   ['a.icn', 'c.icn', 'glyphtry.dat'], 'b.icn never went in');
}

// At the laptop sizes where the layout once changed with the panel's height: the screen keeps its
// place and size through long notices and a question, and into the next run; the hint says what
// the mouse does in the program that runs.
async function noticeCase(view, folder) {
  const { page } = view;
  await page.$eval('#lock-pointer', (box) => { box.checked = false; });
  const input = await page.$('#upload');
  for (const [width, height] of [[1280, 800], [1366, 768]]) {
    const names = [];
    for (let i = 1; i <= 6; ++i) {
      const name = `a-library-with-a-rather-long-name-${width}-number-${i}.icn`;
      await writeFile(join(folder, name), library([[i, i, i]]));
      names.push(join(folder, name));
    }
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await startAndAnswer(page, 'glyphwr', [[kLoadPrompt, 'glyphtry.dat\n']]);
    assert.equal(await page.$eval('#screen-hint', (s) => s.textContent), 'left button sets, right button clears');
    const place = () => page.$eval('#screen-box', (b) => JSON.stringify(b.getBoundingClientRect()));
    const before = await place();
    await input.uploadFile(...names);
    await page.waitForFunction(() => document.getElementById('notice').textContent.split('Uploaded').length === 7);
    await settle(page);
    assert.equal(await place(), before, `six notices leave the screen where it was at ${width} x ${height}`);
    await input.uploadFile(names[0]);
    await page.waitForSelector('#question:not([hidden])');
    assert.equal(await place(), before, `a question leaves the screen where it was at ${width} x ${height}`);
    await page.click('#question-no');
    await page.click('#stop');
    await waitForEnd(page);
    await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
    assert.equal(await place(), before, `the next run's screen is where it was at ${width} x ${height}`);
    assert.equal(await page.$eval('#screen-hint', (s) => s.textContent), 'click an icon of the menu');
    await page.click('#stop');
    await waitForEnd(page);
  }
}

const cases = { uploads: uploadsCase, notice: noticeCase };
await runCase('panel', cases, kCase, kSite,
              `usage: node panel_test.mjs ${Object.keys(cases).join('|')} SITE`, { folder: true });
