// screenshots.mjs -- the page's pictures in docs/: the editor at 1280 x 800 with a few icons
// drawn, the demonstration's menu at 1920 x 1080, and the demonstration on a phone (390 x 844).
// Usage: node tests/web/screenshots.mjs SITE DOCS_FOLDER
// SPDX-License-Identifier: MIT
import { join, resolve } from 'node:path';

import { Pointer, openPage, settle, sleep, startAndAnswer } from './browser.mjs';

const [site, docs] = process.argv.slice(2).map((arg) => resolve(arg));
const view = await openPage(site);
const { page } = view;
const cellX = (column) => 280 + 13 * (column - 1) + 6;
const cellY = (row) => 10 + 12 * (row - 1) + 6;
try {
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.$eval('#lock-pointer', (box) => { box.checked = false; });
  await startAndAnswer(page, 'glyphwr', [['Enter file name of icons to retrieve : ', 'glyphtry.dat\n']]);
  const pointer = new Pointer(page);
  // An arrow on icon 1: a shaft along row 10 and a head.
  await pointer.move(cellX(4), cellY(10));
  await pointer.down();
  for (let column = 5; column <= 20; ++column) await pointer.move(cellX(column), cellY(10));
  await pointer.up();
  for (let d = 1; d <= 5; ++d) {
    await pointer.click(cellX(20 - d), cellY(10 - d));
    await pointer.click(cellX(20 - d), cellY(10 + d));
  }
  await pointer.move(cellX(12), cellY(15));
  await sleep(300);
  await page.screenshot({ path: join(docs, 'web-1280x800.png') });
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.state === 'ended');

  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  await new Pointer(page).click(30, 40);
  await sleep(300);
  await page.screenshot({ path: join(docs, 'web-1920x1080.png') });
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.state === 'ended');

  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
  await settle(page);
  await sleep(300);
  await page.screenshot({ path: join(docs, 'web-390x844.png') });
  console.log(`screenshots in ${docs}`);
} finally {
  await view.close();
}
