// A network receipt printer as the host sees one: a TCP listener on loopback that keeps the
// bytes of each connection. A printer never answers, so nothing is ever written back.
//
//   const printer = await startFakePrinter();   // or { port } to come back where one was
//   … print to 127.0.0.1:printer.port …
//   const job = await printer.nextJob();   // { bytes, openedAt, firstByteAt, lastByteAt, closedAt, lastByteWall }
// Times are performance.now() of this process; lastByteWall is Date.now(), to compare with a
// time taken in another process on the same machine.
//   await printer.close();
import { createServer } from 'node:net';
import { performance } from 'node:perf_hooks';

export async function startFakePrinter({ port: wanted = 0 } = {}) {
  const jobs = [];
  const waiting = [];
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    const chunks = [];
    const job = { openedAt: performance.now(), firstByteAt: null, lastByteAt: null, lastByteWall: null, closedAt: null, bytes: null };
    socket.on('data', (chunk) => {
      const now = performance.now();
      if (job.firstByteAt === null) job.firstByteAt = now;
      job.lastByteAt = now;
      job.lastByteWall = Date.now();
      chunks.push(chunk);
    });
    const done = () => {
      if (job.closedAt !== null) return;
      job.closedAt = performance.now();
      job.bytes = Buffer.concat(chunks);
      sockets.delete(socket);
      jobs.push(job);
      const next = waiting.shift();
      if (next) next(jobs.shift());
    };
    socket.on('end', () => { socket.end(); done(); });
    socket.on('close', done);
    socket.on('error', () => {});
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(wanted, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    port,
    // The next finished connection (in order); connections that sent nothing count too, as a
    // connection test makes one.
    nextJob({ timeout = 20000 } = {}) {
      if (jobs.length) return Promise.resolve(jobs.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          const i = waiting.indexOf(take);
          if (i >= 0) waiting.splice(i, 1);
          reject(new Error(`the fake printer got no job within ${timeout} ms`));
        }, timeout);
        const take = (job) => { clearTimeout(timer); resolve(job); };
        waiting.push(take);
      });
    },
    pending: () => jobs.length,
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
