// screenshots.mjs -- the page's pictures in docs/: the editor with a few icons drawn at 1280 x 800,
// on a 1024 x 768 laptop at 2x and on a 768 x 1024 tablet; the demonstration's menu at
// 1920 x 1080, on a phone held upright (390 x 844) and on one held sideways (844 x 390). A picture
// of a display with more than one device pixel a page pixel is taken at one pixel a page pixel,
// so that docs/ stays small.
// Usage: node tests/web/screenshots.mjs SITE DOCS_FOLDER
// SPDX-License-Identifier: MIT
import { join, resolve } from 'node:path';

import { Pointer, openPage, settle, startAndAnswer } from './browser.mjs';

const [site, docs] = process.argv.slice(2).map((arg) => resolve(arg));
const view = await openPage(site);
const { page } = view;
const cellX = (column) => 280 + 13 * (column - 1) + 6;
const cellY = (row) => 10 + 12 * (row - 1) + 6;

async function device([width, height, ratio, touch]) {
  await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: !!touch, hasTouch: !!touch });
  await page.reload();
  await page.waitForFunction((w) => document.documentElement.clientWidth === w, {}, width);
  await page.$eval('#lock-pointer', (box) => { box.checked = false; });
}

// An arrow on icon 1: a shaft along row 10 and a head.
async function drawArrow() {
  const pointer = new Pointer(page);
  await pointer.move(cellX(4), cellY(10));
  await pointer.down();
  for (let column = 5; column <= 20; ++column) await pointer.move(cellX(column), cellY(10));
  await pointer.up();
  for (let d = 1; d <= 5; ++d) {
    await pointer.click(cellX(20 - d), cellY(10 - d));
    await pointer.click(cellX(20 - d), cellY(10 + d));
  }
  await pointer.move(cellX(12), cellY(15));
}

async function picture(name, [width, height, ratio]) {
  await settle(page);
  await page.screenshot({ path: join(docs, name),
                          clip: { x: 0, y: 0, width, height, scale: 1 / ratio } });
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.state === 'ended');
}

try {
  for (const [name, size] of [['web-1280x800.png', [1280, 800, 1]],
                              ['web-1024x768-2x.png', [1024, 768, 2]],
                              ['web-768x1024-tablet.png', [768, 1024, 2, 'touch']]]) {
    await device(size);
    await startAndAnswer(page, 'glyphwr', [['Enter file name of icons to retrieve : ', 'glyphtry.dat\n']]);
    await drawArrow();
    await picture(name, size);
  }
  for (const [name, size] of [['web-1920x1080.png', [1920, 1080, 1]],
                              ['web-390x844.png', [390, 844, 2, 'touch']],
                              ['web-844x390-phone.png', [844, 390, 3, 'touch']]]) {
    await device(size);
    await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
    await new Pointer(page).click(30, 40);
    await picture(name, size);
  }
  console.log(`screenshots in ${docs}`);
} finally {
  await view.close();
}
