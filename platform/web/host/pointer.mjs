// pointer.mjs -- the canvas's pointer events, queued for the mouse driver: positions on the
// canvas, or motion under pointer lock, with the buttons held
// SPDX-License-Identifier: MIT
import { canvas, listening, setting } from './page.mjs';
import { POINTER, notify, watchFor } from './waits.mjs';
import { onScreenChange, screenOpen } from './screen.mjs';

var MOST_EVENTS = 1024;

var events = [];  // pointer events not yet taken: [kind, a, b, buttons]
var seen = 0;     // pointer events the canvas has seen

watchFor(POINTER, function () { return events.length > 0; });

export function pointerEventsSeen() {
  return seen;
}

function backingPoint(event) {
  var box = canvas.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0) return [0, 0];
  return [Math.floor((event.clientX - box.left) * canvas.width / box.width),
          Math.floor((event.clientY - box.top) * canvas.height / box.height)];
}

export function queue(event) {
  var last = events[events.length - 1];
  // Motions in a row with the same buttons are one motion to a poll.
  if (last && last[0] === event[0] && last[3] === event[3] && event[0] <= 2) {
    if (event[0] === 1) {
      last[1] = event[1];
      last[2] = event[2];
    } else {
      last[1] += event[1];
      last[2] += event[2];
    }
  } else {
    if (events.length >= MOST_EVENTS) events.shift();
    events.push(event);
  }
  notify(POINTER);
}

function locked() {
  return document.pointerLockElement === canvas;
}

// A touch or a pen's tip presses the button the page's touch setting names; a pen's own barrel
// button stays the right button.
function buttonsOf(event) {
  var buttons = event.buttons & 7;
  if (event.pointerType === 'mouse' || !(buttons & 1)) return buttons;
  return (buttons & ~1) | setting('glyphTouchButtons', 1);
}

function onPointer(event) {
  if (!screenOpen) return;
  ++seen;
  if (event.type === 'pointerdown') {
    // A drag that leaves the canvas still belongs to it; a locked pointer needs no capture.
    if (!locked()) {
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch (error) {
        // the pointer is gone already
      }
    }
    if (event.pointerType === 'mouse' && setting('glyphLockPointer', false) && !locked() &&
        canvas.requestPointerLock) {
      var asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(function () {});
    }
  }
  event.preventDefault();
  if (locked()) {
    var box = canvas.getBoundingClientRect();
    var sx = box.width > 0 ? canvas.width / box.width : 1;
    var sy = box.height > 0 ? canvas.height / box.height : 1;
    queue([2, Math.round(event.movementX * sx * 1000), Math.round(event.movementY * sy * 1000),
           buttonsOf(event)]);
  } else {
    var at = backingPoint(event);
    queue([1, at[0], at[1], buttonsOf(event)]);
  }
}

function onButtonsLost() {
  if (screenOpen) queue([3, 0, 0, 0]);
}

if (canvas) {
  var options = { signal: listening.signal };
  ['pointerdown', 'pointerup', 'pointermove'].forEach(function (type) {
    canvas.addEventListener(type, onPointer, options);
  });
  canvas.addEventListener('pointercancel', onButtonsLost, options);
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); }, options);
  window.addEventListener('blur', onButtonsLost, options);
}

onScreenChange(function (open) {
  if (open) return;
  events = [];
  if (locked()) document.exitPointerLock();
});

// The next event into the module's memory at `out` (four 32-bit words); its kind, or 0 when none
// is queued.
export function takePointerEvent(out) {
  var event = events.shift();
  if (!event) return 0;
  HEAP32.set(event, out >> 2);
  return event[0];
}

// Keeps only the events that change the buttons, starting from `buttons`.
export function dropMotion(buttons) {
  events = events.filter(function (event) {
    var keep = event[0] >= 3 || event[3] !== buttons;
    if (event[0] <= 3) buttons = event[0] === 3 ? 0 : event[3];
    return keep;
  });
}
