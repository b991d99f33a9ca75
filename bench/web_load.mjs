// web_load.mjs -- what the page costs to load: in headless Chromium on the network of Chromium's
// "Slow 4G" profile, a first visit with a fresh profile, a click on "Start glyphwr" as soon as the
// page takes it, and the editor's first prompt; then a reload and the same again, and once more.
// Prints the bytes that crossed the network before the prompt, file by file, the code a reload
// fetched again, and the time from the start of the navigation to the prompt, for each of a few
// runs.
// Usage: node bench/web_load.mjs SITE_FOLDER [RUNS]
// SPDX-License-Identifier: MIT
import { createRequire } from 'node:module';

import { openPage } from '../tests/web/browser.mjs';

const require = createRequire(import.meta.url);
const { PredefinedNetworkConditions } = require('puppeteer-core');

const kProfile = 'Slow 4G';
const kPrompt = 'Enter file name of icons to retrieve : ';
const kMostBytes = 300000;
const kMostSeconds = 2.5;
const kCode = /\.[0-9a-f]{12}\.(m?js|wasm)$/;  // every script and WebAssembly module

const site = process.argv[2];
const runs = Number(process.argv[3] || 3);
if (!site || !(runs >= 1)) {
  console.error('usage: node bench/web_load.mjs SITE_FOLDER [RUNS]');
  process.exit(2);
}

// Every request of the page, as the network layer reports it: bytes on the wire (headers
// included), whether the browser's cache answered, the coding and the status. Each request
// belongs to the phase under way when it was sent; `take()` gives the phase's requests with their
// bytes so far and starts the next phase.
function watchNetwork(session) {
  const requests = new Map();
  let phase = [];
  const entry = (id) => {
    if (!requests.has(id)) {
      const r = { url: '', bytes: 0, done: false, cached: false, status: 0, coding: '' };
      requests.set(id, r);
      phase.push(r);
    }
    return requests.get(id);
  };
  session.on('Network.requestWillBeSent', (e) => { entry(e.requestId).url = e.request.url; });
  session.on('Network.requestServedFromCache', (e) => { entry(e.requestId).cached = true; });
  session.on('Network.responseReceived', (e) => {
    const r = entry(e.requestId);
    r.status = e.response.status;
    r.cached = r.cached || e.response.fromDiskCache || e.response.fromPrefetchCache || false;
    const headers = Object.fromEntries(Object.entries(e.response.headers)
      .map(([k, v]) => [k.toLowerCase(), v]));
    r.coding = headers['content-encoding'] || '';
  });
  session.on('Network.dataReceived', (e) => {
    const r = entry(e.requestId);
    if (!r.done) r.bytes += e.encodedDataLength;
  });
  session.on('Network.loadingFinished', (e) => {
    const r = entry(e.requestId);
    r.bytes = e.encodedDataLength;  // the whole response, its headers included
    r.done = true;
  });
  return {
    take() {
      const list = phase.filter((r) => r.url.startsWith('http')).map((r) => ({ ...r }));
      phase = [];
      return list;
    },
  };
}

// Navigates (a first visit or a reload), clicks "Start glyphwr" once the page has run its script,
// and waits for the editor's first prompt; returns the seconds from the navigation's start to
// the click and to the prompt.
async function visitAndStart(page, navigate) {
  await navigate();
  await page.waitForFunction(() => window.glyphPage !== undefined, { polling: 10 });
  const clickAt = await page.evaluate(() => performance.now());
  await page.click('[data-program=glyphwr]');
  const promptAt = await page.waitForFunction((wanted) => {
    const rows = document.querySelector('#terminal .xterm-rows');
    return rows && rows.innerText.replace(/\n/g, '').includes(wanted) && performance.now();
  }, { polling: 'mutation', timeout: 60000 }, kPrompt);
  return { click: clickAt / 1000, prompt: (await promptAt.jsonValue()) / 1000 };
}

const name = (url) => new URL(url).pathname.slice(1) || 'index.html';
const kilobytes = (bytes) => bytes.toLocaleString('en-US');

const results = [];
for (let run = 1; run <= runs; ++run) {
  const view = await openPage(site, { visit: false });
  try {
    const { page, url } = view;
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions', {
      offline: false, ...PredefinedNetworkConditions[kProfile],
      downloadThroughput: PredefinedNetworkConditions[kProfile].download,
      uploadThroughput: PredefinedNetworkConditions[kProfile].upload,
    });
    const network = watchNetwork(session);
    // The reload comes while the editor runs: the page asks first, and the bench says leave.
    page.on('dialog', (dialog) => dialog.accept());

    const first = await visitAndStart(page, () => page.goto(url, { waitUntil: 'domcontentloaded' }));
    const firstRequests = network.take();
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await new Promise((done) => setTimeout(done, 1000));  // the home folder's list, if still under way
    const laterRequests = network.take();

    const again = await visitAndStart(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    const againRequests = network.take();
    await new Promise((done) => setTimeout(done, 1000));
    network.take();
    const third = await visitAndStart(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    const thirdRequests = network.take();
    results.push({ first, firstRequests, laterRequests, again, againRequests, third, thirdRequests });
    if (view.problems.length) console.log(`run ${run}: the page reported ${view.problems.join('; ')}`);
  } finally {
    await view.close();
  }
}

const sum = (list) => list.reduce((total, r) => total + r.bytes, 0);
const verdict = (ok) => (ok ? 'ok' : 'OVER');

console.log(`glyph web page in headless Chromium, network of the "${kProfile}" profile ` +
            `(${PredefinedNetworkConditions[kProfile].download * 8 / 1000} kbit/s down, ` +
            `${PredefinedNetworkConditions[kProfile].latency} ms latency), ${runs} runs`);
console.log('  first visit, the requests before the editor\'s first prompt (run 1):');
for (const r of results[0].firstRequests) {
  console.log(`    ${name(r.url).padEnd(34)} ${kilobytes(r.bytes).padStart(9)} bytes  ` +
              `${r.status} ${r.coding || 'identity'}${r.cached ? ' (cache)' : ''}`);
}
results.forEach((r, i) => {
  const bytes = sum(r.firstRequests);
  // Code the first visit fetched and the reload fetched again; code the first visit never
  // wanted (the home folder's module, when the editor listed the folder) is new to the reload.
  const seen = new Set([...r.firstRequests, ...r.laterRequests].map((q) => q.url));
  const code = sum(r.againRequests.filter((q) => kCode.test(q.url) && seen.has(q.url)));
  const fresh = r.againRequests.filter((q) => kCode.test(q.url) && !seen.has(q.url) && q.bytes > 0);
  const reload = sum(r.againRequests);
  const demo = r.firstRequests.some((q) => /\/glyphtry\./.test(q.url));
  console.log(`  run ${i + 1}: first visit ${kilobytes(bytes)} bytes before the first prompt ` +
              `(target <= ${kilobytes(kMostBytes)} ${verdict(bytes <= kMostBytes)})` +
              `${demo ? ', the demonstration\'s code among them' : ''}`);
  const inTime = r.first.prompt <= kMostSeconds;
  console.log(`         click at ${r.first.click.toFixed(2)} s, first prompt at ${r.first.prompt.toFixed(2)} s ` +
              `after the navigation began (target <= ${kMostSeconds} s ${verdict(inTime)})`);
  console.log(`         reload: ${kilobytes(code)} bytes of code (scripts, WebAssembly) fetched again ` +
              `(target 0 ${verdict(code === 0)}), ${kilobytes(reload)} bytes in all` +
              (fresh.length ? ` (${fresh.map((q) => `${name(q.url)} ${kilobytes(q.bytes)}`).join(', ')}, ` +
                              'not wanted before)' : '') + '; ' +
              `click at ${r.again.click.toFixed(2)} s, first prompt at ${r.again.prompt.toFixed(2)} s`);
  console.log(`         the reload after: ${kilobytes(sum(r.thirdRequests))} bytes in all; ` +
              `click at ${r.third.click.toFixed(2)} s, first prompt at ${r.third.prompt.toFixed(2)} s`);
});
const worst = Math.max(...results.map((r) => r.first.prompt));
console.log(`  slowest first prompt of ${runs}: ${worst.toFixed(2)} s`);
