// serve.mjs -- a small static server for the web build's site folder, on 127.0.0.1 only.
// Usage: node tools/serve.mjs SITE_FOLDER [PORT]   (PORT 0: any free port)
// Prints "http://127.0.0.1:PORT/" once it listens; serves until it is stopped.
//
// The build leaves NAME.br and NAME.gz beside a file where they are smaller; a browser that takes
// brotli or gzip gets one of those instead. Every answer carries a strong ETag, the hash of the
// bytes it sends, and a request whose If-None-Match holds it is answered 304 with no body. A name
// with a content hash in it (page.0123456789ab.js) never changes what it holds, so browsers keep
// it for a year without asking again; anything else (index.html) is asked for afresh each time.
//
// The page is sent with a Content-Security-Policy that lets it run only its own code: scripts from
// the site and the one inside index.html (by its hash, which pageSecurityPolicy works out from the
// page as the build wrote it), WebAssembly compiled from the site's modules, fetches from the site,
// and no framing by other pages. Every answer says nosniff, so a file is only ever taken for the
// type it is sent as. An odd request (a name the file system cannot take, a folder, a file's name
// used as a folder) is answered 400 or 404, and no answer names a path of this machine.
// SPDX-License-Identifier: MIT
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
};

// Best first, as the site's build makes them.
const kEncodings = [
  { name: 'br', suffix: '.br' },
  { name: 'gzip', suffix: '.gz' },
];

const kHashedName = /\.[0-9a-f]{12}\.[A-Za-z0-9]+$/;
const kSecurity = { 'X-Content-Type-Options': 'nosniff' };
export const kLongCache = 'public, max-age=31536000, immutable';
export const kRevalidate = 'no-cache';

// The codings of an Accept-Encoding header with a weight above 0 ("br;q=0" refuses brotli).
function acceptedEncodings(header) {
  const accepted = new Set();
  const refused = new Set();
  for (const part of (header || '').split(',')) {
    const [token, ...parameters] = part.trim().toLowerCase().split(';');
    if (!token) continue;
    const weight = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (weight && !(Number(weight.slice(2)) > 0)) refused.add(token);
    else accepted.add(token);
  }
  return kEncodings.filter(({ name }) =>
    !refused.has(name) && (accepted.has(name) || (accepted.has('*') && !refused.has('*'))));
}

// True when an If-None-Match header holds `etag` (or is "*"); a weak tag matches its strong twin.
function matches(header, etag) {
  if (!header) return false;
  return header.split(',').some((tag) => {
    const t = tag.trim();
    return t === '*' || t.replace(/^W\//, '') === etag;
  });
}

// The Content-Security-Policy for the page `html` (index.html as the build wrote it): its inline
// scripts allowed by their SHA-256 hashes, nothing else inline but styles (the terminal writes its
// own style elements and attributes), WebAssembly compiled from what the site sends.
export function pageSecurityPolicy(html) {
  const hashes = [];
  const inline = /<script(?![^>]*\bsrc=)(?![^>]*type="application\/json")[^>]*>([\s\S]*?)<\/script>/g;
  for (const [, body] of html.toString('utf8').matchAll(inline))
    hashes.push(`'sha256-${createHash('sha256').update(body, 'utf8').digest('base64')}'`);
  return ["default-src 'none'", `script-src 'self' ${hashes.join(' ')} 'wasm-unsafe-eval'`.replace('  ', ' '),
          "style-src 'self' 'unsafe-inline'", "img-src 'self' data:", "connect-src 'self'",
          "base-uri 'none'", "form-action 'none'", "frame-ancestors 'none'"].join('; ');
}

// What a request may name: a path of plain characters under the site, no NUL or control
// character, no backslash, each part a name the file system can take.
function plainPath(path) {
  if (/[\x00-\x1f\x7f\\]/.test(path) || path.length > 1024) return false;
  return path.split('/').every((part) => Buffer.byteLength(part) <= 255);
}

async function readIfThere(file) {
  try {
    return await readFile(file);
  } catch (error) {
    if (['ENOENT', 'EISDIR', 'ENOTDIR', 'ENAMETOOLONG'].includes(error.code)) return null;
    throw error;
  }
}

// An answer with no body of the site's: the words, and the headers every answer carries.
function plainAnswer(response, status, words, headers = {}) {
  response.writeHead(status, { ...kSecurity, 'Content-Security-Policy': "default-src 'none'",
                               'Content-Type': 'text/plain; charset=utf-8', ...headers })
    .end(words ? `${words}\n` : undefined);
}

export function serveSite(folder, port, host = '127.0.0.1') {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      plainAnswer(response, 405, 'Only GET and HEAD', { Allow: 'GET, HEAD' });
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      plainAnswer(response, 400, 'Bad request');
      return;
    }
    if (!plainPath(path)) {
      plainAnswer(response, 400, 'Bad request');
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) {
      plainAnswer(response, 403, '');
      return;
    }
    try {
      let body = null;
      let encoding = null;
      for (const candidate of acceptedEncodings(request.headers['accept-encoding'])) {
        body = await readIfThere(file + candidate.suffix);
        if (body) {
          encoding = candidate.name;
          break;
        }
      }
      if (!body) body = await readIfThere(file);
      if (!body) {
        plainAnswer(response, 404, 'Not found');
        return;
      }
      // The tag of the bytes sent: each coding of a file has its own.
      const etag = `"${createHash('sha256').update(body).digest('base64url').slice(0, 27)}"`;
      const headers = {
        ETag: etag,
        'Cache-Control': kHashedName.test(file) ? kLongCache : kRevalidate,
        Vary: 'Accept-Encoding',
      };
      // A 304 leaves the browser the headers it keeps with the file, the policy among them.
      if (matches(request.headers['if-none-match'], etag)) {
        response.writeHead(304, headers).end();
        return;
      }
      Object.assign(headers, kSecurity);
      if (extname(file) === '.html') {
        const plain = encoding ? await readFile(file) : body;
        headers['Content-Security-Policy'] = pageSecurityPolicy(plain);
      }
      headers['Content-Type'] = kTypes[extname(file)] || 'application/octet-stream';
      headers['Content-Length'] = body.length;
      if (encoding) headers['Content-Encoding'] = encoding;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch (error) {
      // The reason stays in the server's own log: the answer names no path of this machine.
      console.error(`serve.mjs: ${request.method} ${JSON.stringify(request.url)}: ${error.message}`);
      plainAnswer(response, 500, 'The server could not read that file');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '8080'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node tools/serve.mjs SITE_FOLDER [PORT]');
    process.exit(2);
  }
  try {
    const server = await serveSite(folder, Number(port));
    console.log(`glyph's page: http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    console.error(`serve.mjs: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  }
}
