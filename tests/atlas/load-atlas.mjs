// Loads an atlas in headless Chromium with game loaders and prints, one line
// per loader, the JSON report that atlas-page.js logs on the page's console.
//
//   node load-atlas.mjs LOADERS ROOT ATLAS LOADER...
//
// LOADERS holds node_modules with phaser and pixi.js (install-loaders.sh);
// ROOT is the folder served to the page, ATLAS the atlas's path inside it
// (forward slashes); each LOADER is phaser or pixi. The page and the files are
// served on 127.0.0.1 only; the browser talks to this script over a pipe
// (--remote-debugging-pipe), with a fresh profile that is removed at the end.
// Exit 0 with a line per loader, else 1 with the reason on stderr. Everything
// is bounded: the whole run by kRunSeconds, stopping the browser by SIGTERM,
// kStopSeconds, SIGKILL.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kRunSeconds = 90;
const kStopSeconds = 3;
const kBrowser = '/usr/bin/chromium';
const kReportPrefix = 'kavrin-atlas-report ';
const kErrorPrefix = 'kavrin-atlas-error ';

const [loadersDir, rootDir, atlasPath, ...loaders] = process.argv.slice(2);
if (!atlasPath || loaders.length === 0 || loaders.some((name) => name !== 'phaser' && name !== 'pixi')) {
  process.stderr.write('usage: node load-atlas.mjs LOADERS ROOT ATLAS (phaser|pixi)...\n');
  process.exit(2);
}

const pageDir = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(loadersDir, 'node_modules');
// What the server hands out besides ROOT's files (under /files/).
const fixedRoutes = {
  '/page.html': path.join(pageDir, 'atlas-page.html'),
  '/atlas-page.js': path.join(pageDir, 'atlas-page.js'),
  '/lib/phaser.js': path.join(modules, 'phaser', 'dist', 'phaser.min.js'),
  '/lib/pixi.js': path.join(modules, 'pixi.js', 'dist', 'pixi.min.js'),
};
const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
};

// The file a request names, or null: ROOT's files and the fixed routes only.
function fileFor(urlPath) {
  if (fixedRoutes[urlPath]) return fixedRoutes[urlPath];
  if (!urlPath.startsWith('/files/')) return null;
  const root = path.resolve(rootDir);
  const file = path.resolve(root, '.' + path.posix.normalize(urlPath.slice('/files'.length)));
  return file.startsWith(root + path.sep) ? file : null;
}

function serve(request, response) {
  let file = null;
  try {
    file = fileFor(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
  } catch {
    file = null;
  }
  fs.readFile(file ?? '', (error, bytes) => {
    if (!file || error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    const type = contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    response.end(bytes);
  });
}

// The browser's DevTools protocol over its pipe: messages are JSON ended by a
// NUL byte, written to its fd 3 and read from its fd 4.
class DevTools {
  constructor(toBrowser, fromBrowser) {
    this.toBrowser = toBrowser;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    let pending = '';
    fromBrowser.setEncoding('utf8');
    fromBrowser.on('data', (chunk) => {
      pending += chunk;
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        this.receive(message);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!call) return;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { method, resolve, reject });
      this.toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
  }
}

function startBrowser(profileDir) {
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--disable-extensions', '--disable-breakpad', '--mute-audio', '--password-store=basic',
    '--lang=en-US',
    `--user-data-dir=${profileDir}`, '--remote-debugging-pipe', 'about:blank',
  ];
  // The same language whatever the caller's locale, as for every program the
  // tests start.
  const env = { ...process.env, LANG: 'C.UTF-8' };
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES']) delete env[name];
  // Its own process group, so that stopping it reaches its helper processes.
  return spawn(kBrowser, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

// SIGTERM lets the browser end its own helper processes and wait for them;
// past kStopSeconds its whole group is killed, and so is whatever of the group
// outlived it.
async function stopBrowser(child) {
  const exited = child.exitCode !== null || child.signalCode !== null
                     ? Promise.resolve()
                     : new Promise((resolve) => child.once('exit', resolve));
  signal(child.pid, 'SIGTERM');
  const stopped = await Promise.race([exited.then(() => true), sleep(kStopSeconds * 1000).then(() => false)]);
  signal(-child.pid, 'SIGKILL');
  if (!stopped) await Promise.race([exited, sleep(kStopSeconds * 1000)]);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms).unref());
}

// Opens the page for one loader in a new tab and waits for its report line.
async function reportOf(devTools, port, loader) {
  const { targetId } = await devTools.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await devTools.send('Target.attachToTarget', { targetId, flatten: true });
  const outcome = new Promise((resolve, reject) => {
    devTools.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled') {
        const text = message.params.args.map((arg) => arg.value ?? arg.description ?? '').join(' ');
        if (text.startsWith(kReportPrefix)) resolve(text.slice(kReportPrefix.length));
        else if (text.startsWith(kErrorPrefix)) reject(new Error(`${loader}: ${text.slice(kErrorPrefix.length)}`));
      } else if (message.method === 'Runtime.exceptionThrown') {
        const details = message.params.exceptionDetails;
        reject(new Error(`${loader}: ${details.exception?.description ?? details.text}`));
      }
    });
  });
  await devTools.send('Runtime.enable', {}, sessionId);
  const query = new URLSearchParams({ loader, atlas: `/files/${atlasPath}` });
  await devTools.send('Page.navigate', { url: `http://127.0.0.1:${port}/page.html?${query}` }, sessionId);
  const report = await outcome;
  await devTools.send('Target.closeTarget', { targetId });
  return report;
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const port = server.address().port;
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kavrin-chromium-'));
  const browser = startBrowser(profileDir);
  let browserErrors = '';
  browser.stderr.setEncoding('utf8');
  browser.stderr.on('data', (text) => {
    browserErrors = (browserErrors + text).slice(-4000);
  });
  const stopAll = async () => {
    await stopBrowser(browser);
    server.close();
    server.closeAllConnections();
    fs.rmSync(profileDir, { recursive: true, force: true });
  };
  for (const signal of ['SIGTERM', 'SIGINT']) {
    process.on(signal, () => stopAll().finally(() => process.exit(1)));
  }
  const browserEnded = new Promise((_, reject) => {
    browser.once('exit', (code, signal) => {
      reject(new Error(`the browser ended (${signal ?? code}) before the reports:\n${browserErrors}`));
    });
    browser.once('error', (error) => reject(new Error(`${kBrowser} cannot be started: ${error.message}`)));
  });
  const timedOut = sleep(kRunSeconds * 1000).then(() => {
    throw new Error(`no reports within ${kRunSeconds} s`);
  });
  // A browser that has gone shows as browserEnded, not as a write error.
  browser.stdio[3].on('error', () => {});
  const devTools = new DevTools(browser.stdio[3], browser.stdio[4]);
  const run = (async () => {
    const lines = [];
    for (const loader of loaders) lines.push(await reportOf(devTools, port, loader));
    return lines;
  })();
  let failed = false;
  try {
    const lines = await Promise.race([run, browserEnded, timedOut]);
    process.stdout.write(lines.join('\n') + '\n');
  } catch (error) {
    process.stderr.write(`load-atlas: ${error.message}\n`);
    failed = true;
  }
  await stopAll();
  process.exit(failed ? 1 : 0);
}

main();
