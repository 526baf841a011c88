// Runs `kavrin --export` in a worker of its own, on a program of its own, so that the
// program on the canvas plays on untouched: the same code and the same bytes as the command
// line. The page posts {sheet: {name, bytes}, args: [...]}, OUT first in args, the sheet
// named next; the worker answers {code, errors, files: {NAME: bytes}} with every file
// the export left in its folder, the sheet left out.
'use strict';
self.onmessage = (event) => {
  const { sheet, args } = event.data;
  const errors = [];
  self.Module = {
    print: () => {},
    printErr: (line) => errors.push(line.replace(/^kavrin: /, '')),
    onRuntimeInitialized: () => {
      const FS = self.Module.FS;
      FS.mkdir('/export');
      FS.chdir('/export');
      FS.writeFile(sheet.name, sheet.bytes);
      const code = self.Module.callMain(['--export', ...args]);
      const files = {};
      for (const name of FS.readdir('/export')) {
        if (name === '.' || name === '..' || name === sheet.name) continue;
        if (FS.isFile(FS.stat(name).mode)) files[name] = FS.readFile(name);
      }
      self.postMessage({ code, errors, files });
    },
    onAbort: (what) => self.postMessage({ code: 1, errors: errors.concat(String(what)), files: {} }),
  };
  importScripts('kavrin.js');
};
