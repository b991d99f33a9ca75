// site_test.mjs -- the web build's site as tools/serve.mjs serves it. "http": every file of the
// site in every coding a client may ask for, its ETag, caching and 304s, straight over HTTP.
// "browser": headless Chromium loads each program's code only when the program is started, gets it
// compressed, runs both programs to their end, and on a reload takes all code from its cache.
// Silent unless something fails.
// "offline": a program started with no network says so, and starts once the network is back.
// Usage: node site_test.mjs http|browser|offline SITE
// SPDX-License-Identifier: MIT
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { readdir, readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { kLongCache, kRevalidate, pageSecurityPolicy, serveSite } from '../../tools/serve.mjs';
import { Pointer, openPage, startAndAnswer, startProgram, type, waitForEnd,
         waitForTerminal } from './browser.mjs';

const [kCase, kSiteArg] = process.argv.slice(2);
const kSite = resolve(kSiteArg || '');

// One request, the body as it came over the wire.
function get(port, path, headers = {}, method = 'GET') {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers,
                                      body: Buffer.concat(chunks) }));
    });
    req.on('error', fail);
    req.end();
  });
}

const decode = { br: brotliDecompressSync, gzip: gunzipSync, identity: (bytes) => bytes };

// What the server must send for each Accept-Encoding, given which copies the build made.
const kAsked = [
  { accept: 'gzip, deflate, br', want: (has) => (has.br ? 'br' : has.gzip ? 'gzip' : 'identity') },
  { accept: 'gzip', want: (has) => (has.gzip ? 'gzip' : 'identity') },
  { accept: 'br;q=0, *', want: (has) => (has.gzip ? 'gzip' : 'identity') },
  { accept: 'BR;q=0.5', want: (has) => (has.br ? 'br' : 'identity') },
  { accept: 'br;q=0, gzip;q=0', want: () => 'identity' },
  { accept: 'identity', want: () => 'identity' },
  { accept: null, want: () => 'identity' },
];

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                 '.wasm': 'application/wasm' };

async function httpCase() {
  const names = await readdir(kSite);
  const files = names.filter((n) => !/\.(br|gz)$/.test(n));
  assert.ok(files.includes('index.html'), 'the site has its index.html');
  for (const file of files) {
    assert.match(file, /^index\.html$|\.[0-9a-f]{12}\.[a-z]+$/,
                 `${file}: every name but the page's holds a hash`);
  }
  // The policy the build wrote for other servers is the one this server sends: the page's own
  // code alone (its inline script by its hash), WebAssembly, and no framing.
  const written = (await readFile(`${kSite}.headers`, 'utf8')).split('\n');
  const policy = pageSecurityPolicy(await readFile(join(kSite, 'index.html')));
  assert.ok(written.includes(`Content-Security-Policy: ${policy}`), `${kSite}.headers names the policy`);
  assert.ok(written.includes('X-Content-Type-Options: nosniff'));
  assert.match(policy, /script-src 'self' 'sha256-[A-Za-z0-9+/]{43}=' 'wasm-unsafe-eval';/);
  assert.match(policy, /frame-ancestors 'none'/);
  assert.doesNotMatch(policy, /unsafe-inline[^;]*;.*script|script-src[^;]*unsafe-inline/);
  const server = await serveSite(kSite, 0);
  const { port } = server.address();
  try {
    for (const file of files) {
      const path = file === 'index.html' ? '/' : `/${file}`;
      const plain = await readFile(join(kSite, file));
      const has = { br: names.includes(`${file}.br`), gzip: names.includes(`${file}.gz`) };
      if (plain.length > 1000) assert.ok(has.br && has.gzip, `${file}: a brotli and a gzip copy`);
      const type = kTypes[file.slice(file.lastIndexOf('.'))];
      const tags = new Map();  // coding -> ETag
      for (const { accept, want } of kAsked) {
        const what = `${file} with Accept-Encoding ${accept}`;
        const answer = await get(port, path, accept === null ? {} : { 'Accept-Encoding': accept });
        assert.equal(answer.status, 200, what);
        const coding = want(has);
        assert.equal(answer.headers['content-encoding'] || 'identity', coding, what);
        assert.deepEqual(decode[coding](answer.body), plain, `${what}: the file's bytes once decoded`);
        assert.equal(Number(answer.headers['content-length']), answer.body.length, what);
        assert.match(answer.headers.vary || '', /accept-encoding/i, what);
        const sentType = answer.headers['content-type'];
        if (type) assert.ok(sentType.startsWith(type), `${what}: ${sentType}`);
        assert.equal(answer.headers['cache-control'], file === 'index.html' ? kRevalidate : kLongCache, what);
        assert.equal(answer.headers['x-content-type-options'], 'nosniff', what);
        if (file === 'index.html') assert.equal(answer.headers['content-security-policy'], policy, what);
        const etag = answer.headers.etag;
        assert.match(etag || '', /^"[^"]+"$/, `${what}: a strong ETag`);
        if (tags.has(coding))
          assert.equal(etag, tags.get(coding), `${what}: the same tag for the same bytes`);
        tags.set(coding, etag);
      }
      assert.equal(new Set(tags.values()).size, tags.size, `${file}: each coding has a tag of its own`);

      // Revalidation: the tag of the coding sent, alone, weak, or in a list, is a 304 with no body.
      const accept = { 'Accept-Encoding': 'gzip, deflate, br' };
      const sentCoding = kAsked[0].want(has);  // a browser's Accept-Encoding
      const etag = tags.get(sentCoding);
      for (const match of [etag, `W/${etag}`, `"elsewhere", ${etag}`, '*']) {
        const answer = await get(port, path, { ...accept, 'If-None-Match': match });
        assert.equal(answer.status, 304, `${file}, If-None-Match ${match}`);
        assert.equal(answer.body.length, 0, `${file}: a 304 has no body`);
        assert.equal(answer.headers.etag, etag, `${file}: a 304 names the tag`);
        assert.equal(answer.headers['cache-control'], file === 'index.html' ? kRevalidate : kLongCache);
      }
      const others = [...tags].filter(([c]) => c !== sentCoding).map(([, t]) => t);
      for (const match of ['"elsewhere"', ...others]) {
        const answer = await get(port, path, { ...accept, 'If-None-Match': match });
        assert.equal(answer.status, 200, `${file}, If-None-Match ${match} (another file or coding)`);
        assert.deepEqual(decode[sentCoding](answer.body), plain);
      }
      const head = await get(port, path, accept, 'HEAD');
      assert.equal(head.status, 200);
      assert.equal(head.body.length, 0, `${file}: HEAD sends no body`);
      assert.equal(head.headers.etag, etag);
    }

    for (const [path, method, status] of [['/no-such-file.js', 'GET', 404], ['/', 'POST', 405],
                                          ['/..%2F..%2Fetc%2Fpasswd', 'GET', 403],
                                          ['/%E0%A4%A', 'GET', 400]]) {
      const answer = await get(port, path, {}, method);
      assert.equal(answer.status, status, `${method} ${path}`);
    }
    // Odd requests: a NUL, a control character, a backslash, a file's name used as a folder, a
    // name too long for the file system, a folder, a dot-dot the URL resolves. Each is a 400 or a
    // 404, and no answer names a path of this machine.
    for (const [path, status] of [['/%00', 400], ['/index.html%00.br', 400], ['/a%0Ab', 400],
                                  ['/a%5C..%5Cb', 400], ['/index.html/x', 404],
                                  [`/${'a'.repeat(300)}`, 400], [`/${'b'.repeat(250)}.js`, 404],
                                  ['/%2e%2e/%2e%2e/etc/passwd', 404], ['/x/', 404]]) {
      for (const method of ['GET', 'HEAD']) {
        const answer = await get(port, path, { 'Accept-Encoding': 'br, gzip' }, method);
        const what = `${method} ${path.slice(0, 40)}`;
        assert.equal(answer.status, status, what);
        assert.equal(answer.headers['x-content-type-options'], 'nosniff', what);
        for (const machinePath of [kSite, process.cwd(), '/work', '/home', '/tmp'])
          assert.ok(!answer.body.toString('latin1').includes(machinePath), `${what}: names ${machinePath}`);
      }
    }
  } finally {
    server.close();
  }
}

const kCode = /\/(glyphwr|glyphtry|homefolder|xterm)\.[0-9a-f]{12}\.(m?js|wasm)$/;

async function browserCase() {
  const view = await openPage(kSite, { visit: false });
  const seen = [];  // every response: { url, status, coding, fromCache }
  view.page.on('response', (response) => {
    seen.push({ url: response.url(), status: response.status(), fromCache: response.fromCache(),
                coding: response.headers()['content-encoding'] || '' });
  });
  const code = (program) => seen.filter((r) => new RegExp(`/${program}\\.`).test(r.url));
  let failed = false;
  try {
    const { page } = view;
    await page.goto(view.url);
    // The page lists the home folder (the sample library is there) through its own module.
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll('#file-list option')).some((o) => o.value === 'glyphtry.dat'));
    // The policy holds in the browser: a script the page did not bring is refused, and said so.
    const reported = view.problems.length;
    const ran = await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.glyphInjected = true;';
      document.head.appendChild(script);
      return window.glyphInjected === true;
    });
    assert.equal(ran, false, 'an inline script the page did not bring does not run');
    const refusal = () => view.problems.slice(reported).some((p) => /Content Security Policy/.test(p));
    for (let i = 0; i < 250 && !refusal(); ++i) await new Promise((done) => setTimeout(done, 20));
    assert.ok(view.problems.slice(reported).some((p) => /Content Security Policy/.test(p)),
              `the browser says it refused the script: ${view.problems.slice(reported)}`);
    view.problems.splice(reported);
    assert.deepEqual(code('glyphwr'), [], 'no editor code before the editor is started');
    assert.deepEqual(code('glyphtry'), [], 'no demonstration code before it is started');
    assert.equal(code('homefolder').length, 2, "the home folder's module: script and WebAssembly");

    await startAndAnswer(page, 'glyphwr', [['Enter file name of icons to retrieve : ', 'load.icn\n'],
                                           ['Start new file (Y/N) ? ', 'y']]);
    assert.equal(code('glyphwr').length, 2, "the editor's script and WebAssembly, once each");
    assert.deepEqual(code('glyphtry'), [], 'no demonstration code while the editor runs');
    await page.click('#close-screen');
    await waitForTerminal(page, 'Enter path & file name to save (default: load.icn ) : ');
    await type(page, '\n');
    assert.equal((await waitForEnd(page)).code, '0', 'the editor ends as after SAVE');

    await startAndAnswer(page, 'glyphtry', [['(A/B/C) ? ', 'c']]);
    assert.equal(code('glyphtry').length, 2, "the demonstration's script and WebAssembly");
    await new Pointer(page).lastClick(20, 20);
    assert.equal((await waitForEnd(page)).code, '0', 'the demonstration ends at its exit icon');

    // Run again: the code the page has is used again, not fetched.
    const before = seen.length;
    await page.click('#run-again');
    await waitForTerminal(page, '(A/B/C) ? ');
    assert.equal(seen.slice(before).filter((r) => kCode.test(r.url)).length, 0,
                 'a second run fetches no code');

    for (const r of seen.filter((q) => kCode.test(q.url))) {
      assert.equal(r.status, 200, r.url);
      assert.equal(r.coding, 'br', `${r.url} comes with brotli`);
    }

    // A reload: the page itself is asked for again; every script and module comes from the cache.
    page.on('dialog', (dialog) => dialog.accept());  // the demonstration still runs
    seen.length = 0;
    await page.reload();
    await startProgram(page, 'glyphwr');
    await waitForTerminal(page, 'Enter file name of icons to retrieve : ');
    const pageAnswer = seen.find((r) => r.url === view.url);
    assert.equal(pageAnswer && pageAnswer.status, 304, 'the page itself is revalidated: a 304');
    const fetched = seen.filter((r) => kCode.test(r.url));
    assert.ok(fetched.some((r) => /\/glyphwr\./.test(r.url)), "the reload's editor asked for its code");
    for (const r of fetched) assert.ok(r.fromCache, `${r.url} is taken from the cache on a reload`);
    assert.deepEqual(view.problems, [], 'the page reports no errors');
  } catch (error) {
    failed = true;
    console.error('site test "browser" failed:', error);
    console.error('responses:', JSON.stringify(seen, null, 1));
    const shot = join(process.cwd(), 'web_site_browser_failure.png');
    await view.page.screenshot({ path: shot }).catch(() => {});
    console.error(`screenshot of the page: ${shot}`);
  } finally {
    await view.close();
  }
  if (failed) process.exit(1);
}

// Offline when a program is started: the page says its code could not be fetched, and starting
// it again once the network is back runs it.
async function offlineCase() {
  const view = await openPage(kSite);
  let failed = false;
  try {
    const { page } = view;
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll('#file-list option')).some((o) => o.value === 'glyphtry.dat'));
    await page.setOfflineMode(true);
    await page.click('[data-program=glyphwr]');
    const end = await waitForEnd(page);
    assert.match(end.status, new RegExp('^glyphwr stopped: the browser could not fetch its code ' +
                                        '\\(glyphwr\\.[0-9a-f]{12}\\.(js|wasm)\\); ' +
                                        'check the connection and try again\\.$'));
    await page.setOfflineMode(false);
    await page.click('#run-again');
    await waitForTerminal(page, 'Enter file name of icons to retrieve : ');
    // The browser's own report of each request that failed offline is expected; nothing else.
    const offline = /Failed to load resource: net::ERR_INTERNET_DISCONNECTED/;
    assert.deepEqual(view.problems.filter((p) => !offline.test(p)), [], 'the page reports no errors');
  } catch (error) {
    failed = true;
    console.error('site test "offline" failed:', error);
  } finally {
    await view.close();
  }
  if (failed) process.exit(1);
}

const cases = { http: httpCase, browser: browserCase, offline: offlineCase };
if (!cases[kCase] || !kSiteArg) {
  console.error('usage: node site_test.mjs http|browser|offline SITE');
  process.exit(2);
}
try {
  await cases[kCase]();
} catch (error) {
  console.error(`site test "${kCase}" failed:`, error);
  process.exit(1);
}
