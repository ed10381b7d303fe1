// The reference client stack (sockjs-client + @stomp/stompjs) set up the way a browser terminal would use it.
import SockJS from 'sockjs-client';
import { Client } from '@stomp/stompjs';

export const transports = ['websocket', 'xhr-streaming', 'xhr-polling'];

/** Rejects with `what` when `promise` takes longer than `ms`. */
export function within(ms, what, promise) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

/**
 * A STOMP client over SockJS restricted to one transport. Events are recorded in `events` and also
 * offered as promises by `next(kind)`.
 */
export function liveClient(url, transport, token, options = {}) {
  const events = [];
  const waiters = [];
  const record = (kind, value) => {
    events.push({ kind, value });
    for (const w of waiters.filter((w) => w.kind === kind)) {
      waiters.splice(waiters.indexOf(w), 1);
      w.resolve(value);
    }
  };
  const client = new Client({
    webSocketFactory: () => new SockJS(url, null, { transports: [transport], timeout: 10000 }),
    connectHeaders: token === undefined ? {} : { Authorization: `Bearer ${token}` },
    heartbeatIncoming: 4000,
    heartbeatOutgoing: 4000,
    reconnectDelay: options.reconnectDelay ?? 0,
    debug: () => {},
    onConnect: (frame) => record('connect', frame),
    onStompError: (frame) => record('error', frame),
    onWebSocketClose: (event) => record('close', event),
    onDisconnect: (frame) => record('disconnect', frame),
  });
  return {
    client,
    events,
    count: (kind) => events.filter((e) => e.kind === kind).length,
    /** The next event of this kind from now on. */
    next(kind, ms = 10000) {
      return within(ms, `${transport}: ${kind}`, new Promise((resolve) => waiters.push({ kind, resolve })));
    },
    /** The SockJS transport actually in use. */
    transportInUse: () => client.webSocket?.transport,
  };
}

/** Subscribes and resolves once the server has confirmed the subscription with a RECEIPT. */
export function subscribeConfirmed(client, destination, onMessage, receiptId) {
  return new Promise((resolve) => {
    client.watchForReceipt(receiptId, resolve);
    client.subscribe(destination, onMessage, { receipt: receiptId });
  });
}
