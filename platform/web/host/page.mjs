// page.mjs -- what the page hands a program's module as it creates it, and the end of the
// module's listening once the program has ended
// SPDX-License-Identifier: MIT

// The page hands the module, as it creates it:
//   glyphCanvas    the canvas element
//   glyphTerminal  { write(text), listen(onData), focus() }: the page's terminal
//   glyphLockPointer()  true when a mouse click on the canvas should lock the pointer (touch and
//                       pen never lock it: a finger is where it touches)
//   glyphTouchButtons() the button a touch or pen press stands for: 1 left, 2 right
//   glyphTouchPans()    true while a one-finger drag on the canvas scrolls the page's view of it
//                       (a zoomed screen): a touch is then a click once it has ended unmoved
//   glyphEnded(code)    called when the program has ended, with its exit code
//   glyphScreenShown(shown)  called when the graphics screen opens and closes
//   noInitialRun   true: no program runs; the module serves only the home folder
export var canvas = Module['glyphCanvas'] || null;
export var terminal = Module['glyphTerminal'] || null;

// Asks the page's setting `name` (a function the page handed over), or gives `fallback`.
export function setting(name, fallback) {
  return Module[name] ? Module[name]() : fallback;
}

// Every listener the module adds to the page ends with the program.
export var listening = new AbortController();
