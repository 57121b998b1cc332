// Runs one of the Python stand-ins of a desktop service (tray host,
// notification server) on a session bus and reads its JSON lines: events it
// reports, and answers to requests written to its stdin.
//
// Test files run side by side on one desktop session, and a well-known name
// (org.kde.StatusNotifierWatcher) has one owner at a time; a file that needs
// the name for itself starts its own bus with startPrivateBus() and hands its
// address to the stand-in and to the host.
import { spawn } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
// Debian's interpreter, which has the dbus and gi modules (python3-dbus, python3-gi).
const PYTHON = '/usr/bin/python3';

// A session bus of this test file alone: { address, env, stop() }.
export async function startPrivateBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const address = await new Promise((resolve, reject) => {
    let out = '';
    daemon.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) resolve(out.slice(0, nl).trim());
    });
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
  return {
    address,
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async stop() {
      if (daemon.exitCode !== null) return;
      const ended = new Promise((r) => daemon.once('exit', r));
      daemon.kill('SIGTERM');
      await ended;
    },
  };
}

export async function startBusProcess(script, { bus } = {}) {
  const env = bus ? { ...process.env, ...bus.env } : process.env;
  const child = spawn(PYTHON, [join(HERE, script)], { stdio: ['pipe', 'pipe', 'pipe'], env });
  const events = [];
  const waiters = new Set();
  const answers = new Map();
  let stderr = '';
  let buffer = '';
  let ready;
  const readyPromise = new Promise((resolve, reject) => {
    ready = resolve;
    child.once('exit', (code) => reject(new Error(`${script} ended (${code}) before it was ready: ${stderr}`)));
  });
  child.stderr.on('data', (d) => { stderr += d; });
  child.stdout.on('data', (d) => {
    buffer += d;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl).trim();
      buffer = buffer.slice(nl + 1);
      if (line === 'ready') { ready(); continue; }
      if (!line) continue;
      const message = JSON.parse(line);
      if (message.id !== undefined && answers.has(message.id)) {
        answers.get(message.id)(message);
        answers.delete(message.id);
        continue;
      }
      events.push(message);
      for (const w of waiters) w();
    }
  });
  await readyPromise;
  let nextId = 1;
  return {
    events,
    get stderr() { return stderr; },
    // Resolves with the first event that `match` accepts (already seen or to come).
    waitForEvent(match, { timeout = 15000, what = 'an event' } = {}) {
      return new Promise((resolve, reject) => {
        const check = () => {
          const found = events.find(match);
          if (!found) return;
          clearTimeout(timer);
          waiters.delete(check);
          resolve(found);
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`timed out waiting for ${what}; seen: ${JSON.stringify(events)}`));
        }, timeout);
        waiters.add(check);
        check();
      });
    },
    request(body) {
      const id = nextId++;
      return new Promise((resolve) => {
        answers.set(id, resolve);
        child.stdin.write(JSON.stringify({ id, ...body }) + '\n');
      });
    },
    async stop() {
      if (child.exitCode !== null) return;
      const ended = new Promise((r) => child.once('exit', r));
      child.stdin.end();
      await Promise.race([ended, new Promise((r) => setTimeout(r, 2000))]);
      if (child.exitCode === null) child.kill('SIGTERM');
    },
  };
}
