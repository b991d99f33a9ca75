// waits.mjs -- the program's waits, which yield to the browser until the page has something for
// it, and the ending signals (Ctrl-C, the page going) that end a wait at once
// SPDX-License-Identifier: MIT

// What a wait may end on, as web.h names it.
export var POINTER = 1;
export var KEYS = 2;
export var RESIZE = 4;

var sources = {};    // kind -> function () { true while the page holds something of that kind }
var wake = null;     // resolves the wait under way
var wakeOn = 0;
var waitingNow = false;
var signalQueued = 0;  // an ending signal for the program's next wait (SIGINT, SIGHUP)

// `queued()` says whether something of `kind` waits for the program.
export function watchFor(kind, queued) {
  sources[kind] = queued;
}

function queued(on) {
  return Object.keys(sources).some(function (kind) { return (on & kind) && sources[kind](); });
}

// Something of `kind` has come: the wait for it ends.
export function notify(kind) {
  if (wake && (wakeOn & kind)) wake();
}

// An ending signal for the program, taken by its next wait: SIGINT (2) for Ctrl-C and the
// page's Stop button, SIGHUP (1) when the page goes.
export function raise(signalNumber) {
  if (!signalQueued) signalQueued = signalNumber;
  if (wake) wake();
}

// The ending signal queued for the program, once, or 0.
export function takeSignal() {
  var s = signalQueued;
  signalQueued = 0;
  return s;
}

// True while the program waits with nothing of any kind queued for it.
export function waiting() {
  return waitingNow && !queued(POINTER | KEYS | RESIZE);
}

// The program has ended: no wait is under way any more.
export function stopWaiting() {
  wake = null;
  waitingNow = false;
}

// Resolves once something in `on` is queued or comes, a signal is raised, or `timeoutMs` has
// passed (-1: no time limit).
export function wait(on, timeoutMs) {
  if (queued(on) || signalQueued) return Promise.resolve();
  return new Promise(function (resolve) {
    var timer = null;
    var done = function () {
      stopWaiting();
      if (timer !== null) clearTimeout(timer);
      resolve();
    };
    if (timeoutMs >= 0) timer = setTimeout(done, timeoutMs);
    waitingNow = true;
    wakeOn = on;
    wake = done;
  });
}
