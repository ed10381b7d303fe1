// Starts the demo broker executable on a free loopback port and talks to its REST and test-control endpoints.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

export const brokerExe =
  process.env.DEMO_BROKER_EXE ?? path.join(root, 'build', 'default', 'demo-broker', 'quorvex-demo-broker');
export const brokerSeed = process.env.DEMO_BROKER_SEED ?? path.join(root, 'demo-broker', 'seed', 'seed.json');

/** Resolves with the broker once it printed its READY line; rejects after `timeoutMs`. */
export function startBroker(extraArgs = [], timeoutMs = 20000) {
  const child = spawn(brokerExe, ['--port', '0', '--test-control', '--seed', brokerSeed, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-4000);
  });
  return new Promise((resolve, reject) => {
    let stdout = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`demo broker printed no READY line within ${timeoutMs} ms\n${stderr}`));
    }, timeoutMs);
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`demo broker exited with ${code} before READY\n${stderr}`));
    });
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = /^READY port=(\d+)$/m.exec(stdout);
      if (!match) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      child.stdout.removeAllListeners('data');
      child.stdout.resume(); // keep draining so that its logging never blocks
      const port = Number(match[1]);
      resolve(new Broker(child, port));
    });
  });
}

class Broker {
  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.baseUrl = `http://127.0.0.1:${port}`;
  }

  liveUrl(n = 1) {
    return `${this.baseUrl}/demo${n}/ws`;
  }

  async login(username, password, n = 1) {
    const answer = await postJson(`${this.baseUrl}/demo${n}/api/auth/login`, { username, password });
    if (!answer.body?.data?.token) throw new Error(`login of ${username} failed: ${JSON.stringify(answer.body)}`);
    return answer.body.data.token;
  }

  async control(name, body) {
    const answer = await postJson(`${this.baseUrl}/test-control/${name}`, body);
    if (answer.status !== 200) throw new Error(`test-control/${name} answered ${answer.status}`);
    return answer.body;
  }

  /** SIGTERM, then SIGKILL if it has not gone within `graceMs`. */
  stop(graceMs = 3000) {
    const child = this.child;
    if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
      child.once('exit', () => {
        clearTimeout(timer);
        resolve();
      });
      child.kill('SIGTERM');
    });
  }
}

async function postJson(url, body) {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(10000),
  });
  const text = await response.text();
  let parsed = null;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = text;
  }
  return { status: response.status, body: parsed };
}

/** The claims of a JWT, unverified. */
export function claimsOf(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}
