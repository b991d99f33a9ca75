// web_idle.mjs -- the CPU an idle tab uses: the editor open on its graphics screen in headless
// Chromium, waiting for the mouse, measured over 10 s, beside the same page before any program
// ran. Prints the page's main-thread share and the whole browser's (every process of it).
// Usage: node bench/web_idle.mjs SITE_FOLDER
// SPDX-License-Identifier: MIT
import { readFile, readdir } from 'node:fs/promises';

import { openPage, sleep, startAndAnswer } from '../tests/web/browser.mjs';

const kSeconds = 10;
const kTargetPercent = 1;
const site = process.argv[2];
if (!site) {
  console.error('usage: node bench/web_idle.mjs SITE_FOLDER');
  process.exit(2);
}

// CPU seconds used so far by `root` and every process below it.
async function treeCpuSeconds(root) {
  const ticks = Number(process.env.GLYPH_CLK_TCK || 100);
  const children = new Map();
  const cpu = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticks);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    total += cpu.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

const view = await openPage(site);
try {
  const { page, browser } = view;
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const browserPid = browser.process().pid;
  // Main-thread and whole-browser CPU over kSeconds, as percentages of one core.
  const measure = async () => {
    const task0 = await taskSeconds();
    const tree0 = await treeCpuSeconds(browserPid);
    const start = process.hrtime.bigint();
    await sleep(kSeconds * 1000);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    return { page: (100 * ((await taskSeconds()) - task0)) / elapsed,
             tree: (100 * ((await treeCpuSeconds(browserPid)) - tree0)) / elapsed };
  };

  await sleep(1000);
  const blank = await measure();
  await startAndAnswer(page, 'glyphwr', [['Enter file name of icons to retrieve : ', 'idle.icn\n'],
                                         ['Start new file (Y/N) ? ', 'y']]);
  await sleep(1000);  // the longest idle wait is reached
  const idle = await measure();

  const verdict = (percent) => (percent < kTargetPercent ? 'ok' : 'OVER');
  const figure = (percent) => `${percent.toFixed(3).padStart(6)} % of one core`;
  console.log(`glyph web page in headless Chromium, CPU over ${kSeconds} s`);
  console.log(`  idle editor on its graphics screen, page main thread: ${figure(idle.page)}  target < ${kTargetPercent} %  ${verdict(idle.page)}`);
  console.log(`  the same, the whole browser (every process):          ${figure(idle.tree)}`);
  console.log(`  the page before any program ran, main thread:         ${figure(blank.page)}`);
  console.log(`  the same, the whole browser:                          ${figure(blank.tree)}`);
} finally {
  await view.close();
}
