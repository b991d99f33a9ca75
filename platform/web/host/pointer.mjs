// pointer.mjs -- the canvas's pointer events, queued for the mouse driver: positions on the
// canvas, or motion under pointer lock, with the buttons held. Every position the browser reports
// is queued, those it coalesced into one event too, so the driver reads each of them in turn.
// SPDX-License-Identifier: MIT
import { canvas, listening, setting } from './page.mjs';
import { POINTER, notify, watchFor } from './waits.mjs';
import { onScreenChange, screenOpen } from './screen.mjs';

// Kinds of event, as window.cpp takes them.
var AT = 1;            // x, y: a pixel of the canvas's backing store
var MOVED = 2;         // dx, dy: motion under pointer lock, in backing store pixels
var BUTTONS_LOST = 3;  // the page lost the focus: buttons let go elsewhere are never reported
export var CLOSE = 4;  // the page's button that closes the screen, as a window's close button

// A hand moving for seconds between two readings still fits; past this the oldest go.
var MOST_EVENTS = 4096;

var events = [];  // pointer events not yet taken: [kind, a, b, buttons]
var seen = 0;     // pointer events the canvas has seen
var tap = null;   // a touch on a screen that pans: { id, at, buttons } until it ends

watchFor(POINTER, function () { return events.length > 0; });

export function pointerEventsSeen() {
  return seen;
}

export function queue(event) {
  var last = events[events.length - 1];
  // A report of the place and buttons the last one gave tells the driver nothing new.
  if (last && event[0] === AT && last[0] === AT && last[1] === event[1] && last[2] === event[2] &&
      last[3] === event[3])
    return;
  if (events.length >= MOST_EVENTS) events.shift();
  events.push(event);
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

// The positions one event stands for: the browser's coalesced ones for a move, else its own.
function reports(event) {
  if (event.type !== 'pointermove' || !event.getCoalescedEvents) return [event];
  var all = event.getCoalescedEvents();
  return all.length ? all : [event];
}

// Under lock, each report's motion; the coalesced ones only when they add up to the event's own.
function motions(event) {
  var all = reports(event);
  var x = 0, y = 0;
  all.forEach(function (e) { x += e.movementX; y += e.movementY; });
  return x === event.movementX && y === event.movementY ? all : [event];
}

function queueReports(event) {
  var box = canvas.getBoundingClientRect();
  var sx = box.width > 0 ? canvas.width / box.width : 1;
  var sy = box.height > 0 ? canvas.height / box.height : 1;
  var buttons = buttonsOf(event);
  if (locked()) {
    motions(event).forEach(function (e) {
      queue([MOVED, e.movementX * sx, e.movementY * sy, buttons]);
    });
  } else {
    reports(event).forEach(function (e) {
      queue([AT, Math.floor((e.clientX - box.left) * sx), Math.floor((e.clientY - box.top) * sy),
             buttons]);
    });
  }
}

// On a screen the page lets a finger pan, a touch is a click where it began once it ends, and
// nothing at all once the browser has taken it for a pan (pointercancel).
function onPanningTouch(event) {
  if (event.type === 'pointerdown') {
    var box = canvas.getBoundingClientRect();
    tap = { id: event.pointerId, buttons: buttonsOf(event),
            at: [Math.floor((event.clientX - box.left) * canvas.width / Math.max(1, box.width)),
                 Math.floor((event.clientY - box.top) * canvas.height / Math.max(1, box.height))] };
  } else if (event.type === 'pointerup' && tap && tap.id === event.pointerId) {
    queue([AT, tap.at[0], tap.at[1], tap.buttons]);
    queue([AT, tap.at[0], tap.at[1], 0]);
    tap = null;
  } else if (event.type === 'pointercancel') {
    tap = null;
  }
}

function onPointer(event) {
  if (!screenOpen) return;
  ++seen;
  if (event.pointerType !== 'mouse' && (tap || setting('glyphTouchPans', false))) {
    onPanningTouch(event);
    return;
  }
  if (event.type === 'pointercancel') {
    queue([BUTTONS_LOST, 0, 0, 0]);
    return;
  }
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
  queueReports(event);
}

function onButtonsLost() {
  if (screenOpen) queue([BUTTONS_LOST, 0, 0, 0]);
}

if (canvas) {
  var options = { signal: listening.signal };
  ['pointerdown', 'pointerup', 'pointermove', 'pointercancel'].forEach(function (type) {
    canvas.addEventListener(type, onPointer, options);
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); }, options);
  window.addEventListener('blur', onButtonsLost, options);
}

onScreenChange(function (open) {
  if (open) return;
  events = [];
  tap = null;
  if (locked()) document.exitPointerLock();
});

// The next event into the module's memory at `out` (four doubles); its kind, or 0 when none is
// queued.
export function takePointerEvent(out) {
  var event = events.shift();
  if (!event) return 0;
  HEAPF64.set(event, out >> 3);
  return event[0];
}
