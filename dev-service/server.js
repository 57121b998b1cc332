#!/usr/bin/env node
// Runs the stand-in service:
//   node dev-service/server.js [--port 8787] [--data FILE] [--test]
import { startService } from './service.js';

function parseArgs(argv) {
  const opts = { port: 8787, test: false, data: undefined };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const [flag, inline] = arg.split(/=(.*)/s, 2);
    const value = () => (inline !== undefined ? inline : argv[++i]);
    if (flag === '--port') opts.port = Number(value());
    else if (flag === '--data') opts.data = value();
    else if (flag === '--test') opts.test = true;
    else if (flag === '--help' || flag === '-h') opts.help = true;
    else throw new Error(`unknown option: ${arg}`);
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('--port needs a port number');
  if (opts.data === '') throw new Error('--data needs a file name');
  return opts;
}

let opts;
try {
  opts = parseArgs(process.argv.slice(2));
} catch (err) {
  process.stderr.write(`${err.message}\nusage: node dev-service/server.js [--port 8787] [--data FILE] [--test]\n`);
  process.exit(2);
}
if (opts.help) {
  process.stdout.write('usage: node dev-service/server.js [--port 8787] [--data FILE] [--test]\n');
  process.exit(0);
}

const service = await startService({ port: opts.port, test: opts.test, data: opts.data, quiet: false });
process.stdout.write(`Zellamo stand-in listening on ${service.url}${opts.test ? ' (test mode: /__test/ enabled)' : ''}\n`);
const stop = () => service.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
