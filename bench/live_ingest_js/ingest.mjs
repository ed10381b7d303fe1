// The reference JavaScript live-channel stack (sockjs-client + @stomp/stompjs), run by bench_live_ingest on the
// same feed as the terminal: subscribes to /topic/ticks, keeps a quote map, and prints one JSON line of figures.
//
//   node ingest.mjs --endpoint http://127.0.0.1:PORT/demo1/ws --token T [--seconds 5] [--warmup 1]
//                   [--transport websocket]
import { Client } from '@stomp/stompjs';
import SockJS from 'sockjs-client';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const endpoint = option('--endpoint', '');
const token = option('--token', '');
const seconds = Number(option('--seconds', '5'));
const warmup = Number(option('--warmup', '1'));
const transport = option('--transport', 'websocket');

const quotes = new Map();
let count = 0;
let start = null;

const client = new Client({
  webSocketFactory: () => new SockJS(endpoint, null, { transports: [transport] }),
  connectHeaders: { Authorization: `Bearer ${token}` },
  heartbeatIncoming: 4000,
  heartbeatOutgoing: 4000,
  reconnectDelay: 0,
  debug: () => {},
});

client.onConnect = () => {
  client.subscribe('/topic/ticks', (message) => {
    const quote = JSON.parse(message.body);
    quotes.set(quote.token, quote);
    ++count;
  });
  setTimeout(() => {
    start = { count, cpu: process.cpuUsage(), at: process.hrtime.bigint() };
    setTimeout(finish, seconds * 1000);
  }, warmup * 1000);
};

client.onStompError = (frame) => fail(`STOMP error: ${frame.headers.message}`);
client.onWebSocketClose = () => { if (!start) fail('connection closed before the measurement'); };

function finish() {
  const cpu = process.cpuUsage(start.cpu);
  const wall = Number(process.hrtime.bigint() - start.at) / 1e9;
  const n = count - start.count;
  process.stdout.write(JSON.stringify({
    quotes: n, seconds: wall, cpuMicros: cpu.user + cpu.system, instruments: quotes.size,
    maxRssKb: process.resourceUsage().maxRSS,
  }) + '\n');
  process.exit(0);
}

function fail(text) {
  process.stdout.write(JSON.stringify({ error: text }) + '\n');
  process.exit(1);
}

setTimeout(() => fail('timed out'), (seconds + warmup + 30) * 1000);
client.activate();
