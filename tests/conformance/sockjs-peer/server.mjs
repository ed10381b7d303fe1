// Reference SockJS server (npm "sockjs") with a minimal STOMP 1.2 broker on top, for testing the terminal's
// live channel against a peer it shares no code with.
//
//   node server.mjs [--stomp-heartbeat X,Y] [--sockjs-heartbeat MS] [--response-limit BYTES] [--token T]
//                   [--no-websocket] [--break websocket|xhr_streaming]...
//
// --no-websocket answers "websocket": false in /info; --break makes that transport fail although /info offers
// it (the WebSocket upgrade is cut, xhr_streaming answers 500), to exercise the client's fallbacks.
//
// Prints "READY port=<port>" once listening on 127.0.0.1. SockJS endpoint: /peer/ws.
// Control (JSON in, JSON out):
//   GET  /control/state                         connections, subscriptions, CONNECT headers, transports
//   POST /control/publish {destination, body}   a MESSAGE to every subscriber (content-length in octets)
//   POST /control/raw {data, pieces}            writes raw STOMP text to every connection, split into pieces
//   POST /control/error {message, body}         ERROR frame to every connection, then close
//   POST /control/close-all                     closes every session (3000 "Go away!")
import http from 'node:http';
import sockjs from 'sockjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const stompHeartbeat = option('--stomp-heartbeat', '0,0');
const requiredToken = option('--token', '');

const broken = new Set(args.flatMap((a, i) => (a === '--break' ? [args[i + 1]] : [])));
const connections = new Set();
const http_log = { infoRequests: 0, sessions: [], cookies: [] };

// Notes what the client asked for: info requests, session ids (from /<server>/<session>/<transport>), cookies.
function note(req) {
  const path = req.url.split('?')[0];
  if (path.endsWith('/info')) ++http_log.infoRequests;
  const m = path.match(/\/peer\/ws\/[^/]+\/([^/]+)\/([a-z_]+)$/);
  if (m) {
    if (!http_log.sessions.includes(m[1])) http_log.sessions.push(m[1]);
    if (req.headers.cookie) http_log.cookies.push({ transport: m[2], cookie: req.headers.cookie });
  }
}
const connects = [];
let messageId = 0;

function encodeFrame(command, headers, body = '') {
  const escape = (v) => command === 'CONNECTED' ? String(v)
    : String(v).replace(/\\/g, '\\\\').replace(/\r/g, '\\r').replace(/\n/g, '\\n').replace(/:/g, '\\c');
  let out = command + '\n';
  for (const [k, v] of Object.entries(headers)) out += escape(k) + ':' + escape(v) + '\n';
  if (body.length > 0) out += 'content-length:' + Buffer.byteLength(body, 'utf8') + '\n';
  return out + '\n' + body + '\0';
}

function unescape(v) {
  return v.replace(/\\(.)/g, (_, c) => ({ n: '\n', r: '\r', c: ':', '\\': '\\' })[c] ?? '');
}

// Reads whole frames from the text received so far; returns the rest.
function readFrames(buffer, onFrame) {
  for (;;) {
    buffer = buffer.replace(/^(\r?\n)+/, '');
    const nul = buffer.indexOf('\0');
    if (nul < 0) return buffer;
    const text = buffer.slice(0, nul);
    buffer = buffer.slice(nul + 1);
    const split = text.search(/\r?\n\r?\n/);
    const head = split < 0 ? text : text.slice(0, split);
    const lines = head.split(/\r?\n/);
    const command = lines.shift();
    const headers = {};
    for (const line of lines) {
      const colon = line.indexOf(':');
      if (colon < 0) continue;
      const name = command === 'CONNECT' ? line.slice(0, colon) : unescape(line.slice(0, colon));
      if (!(name in headers))
        headers[name] = command === 'CONNECT' ? line.slice(colon + 1) : unescape(line.slice(colon + 1));
    }
    onFrame(command, headers);
  }
}

function handleFrame(conn, command, headers) {
  if (command === 'CONNECT' || command === 'STOMP') {
    connects.push({ authorization: headers.Authorization ?? headers.authorization ?? null,
                    acceptVersion: headers['accept-version'] ?? null, heartBeat: headers['heart-beat'] ?? null,
                    transport: conn.protocol });
    if (requiredToken && headers.Authorization !== 'Bearer ' + requiredToken) {
      conn.write(encodeFrame('ERROR', { message: 'Invalid token' }, 'Authentication failed'));
      setTimeout(() => conn.close(1002, 'STOMP error'), 10);
      return;
    }
    conn.stomp.connected = true;
    conn.write(encodeFrame('CONNECTED', { version: '1.2', 'heart-beat': stompHeartbeat, server: 'sockjs-peer/1' }));
  } else if (command === 'SUBSCRIBE') {
    conn.stomp.subscriptions.set(headers.id, headers.destination);
  } else if (command === 'UNSUBSCRIBE') {
    conn.stomp.subscriptions.delete(headers.id);
  } else if (command === 'DISCONNECT') {
    conn.close(1000, 'Normal closure');
  }
}

const service = sockjs.createServer({
  prefix: '/peer/ws',
  heartbeat_delay: Number(option('--sockjs-heartbeat', '25000')),
  response_limit: Number(option('--response-limit', String(128 * 1024))),
  jsessionid: true,
  websocket: !args.includes('--no-websocket'),
  log: () => {},
});

service.on('connection', (conn) => {
  conn.stomp = { buffer: '', connected: false, subscriptions: new Map() };
  connections.add(conn);
  conn.on('data', (message) => {
    conn.stomp.buffer = readFrames(conn.stomp.buffer + message, (command, headers) => handleFrame(conn, command, headers));
  });
  conn.on('close', () => connections.delete(conn));
});

function json(res, status, value) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
}

const server = http.createServer((req, res) => {
  if (!req.url.startsWith('/control/')) {
    json(res, 404, { error: 'not found' });
    return;
  }
  let raw = '';
  req.on('data', (chunk) => { raw += chunk; });
  req.on('end', () => {
    const body = raw ? JSON.parse(raw) : {};
    const live = [...connections].filter((c) => c.stomp.connected);
    switch (req.url) {
    case '/control/state':
      json(res, 200, {
        connections: live.length,
        infoRequests: http_log.infoRequests,
        sessions: http_log.sessions,
        cookies: http_log.cookies,
        transports: live.map((c) => c.protocol),
        subscriptions: live.flatMap((c) => [...c.stomp.subscriptions].map(([id, destination]) => ({ id, destination }))),
        connects,
      });
      return;
    case '/control/publish': {
      let delivered = 0;
      for (const conn of live) {
        for (const [id, destination] of conn.stomp.subscriptions) {
          if (destination !== body.destination) continue;
          conn.write(encodeFrame('MESSAGE', { destination, subscription: id, 'message-id': String(++messageId),
                                              'content-type': 'application/json' }, body.body));
          ++delivered;
        }
      }
      json(res, 200, { delivered });
      return;
    }
    case '/control/raw': {
      const pieces = Math.max(1, body.pieces ?? 1);
      const size = Math.ceil(body.data.length / pieces);
      for (const conn of live)
        for (let i = 0; i < body.data.length; i += size) conn.write(body.data.slice(i, i + size));
      json(res, 200, { connections: live.length });
      return;
    }
    case '/control/error':
      for (const conn of live) {
        conn.write(encodeFrame('ERROR', { message: body.message ?? 'error' }, body.body ?? ''));
        setTimeout(() => conn.close(1002, 'STOMP error'), 10);
      }
      json(res, 200, { connections: live.length });
      return;
    case '/control/close-all':
      for (const conn of live) conn.close(3000, 'Go away!');
      json(res, 200, { connections: live.length });
      return;
    default:
      json(res, 404, { error: 'unknown control' });
    }
  });
});

service.installHandlers(server);
// Wrap sockjs's own handlers to take notes and to break transports on request.
const requestHandlers = server.listeners('request');
server.removeAllListeners('request');
server.on('request', (req, res) => {
  note(req);
  if (broken.has('xhr_streaming') && req.url.split('?')[0].endsWith('/xhr_streaming')) {
    res.writeHead(500, { 'Content-Type': 'text/plain' });
    res.end('broken on purpose');
    return;
  }
  for (const handler of requestHandlers) handler.call(server, req, res);
});
const upgradeHandlers = server.listeners('upgrade');
server.removeAllListeners('upgrade');
server.on('upgrade', (req, socket, head) => {
  note(req);
  if (broken.has('websocket')) {
    socket.destroy();
    return;
  }
  for (const handler of upgradeHandlers) handler.call(server, req, socket, head);
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`READY port=${server.address().port}\n`);
});
