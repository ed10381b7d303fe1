// The demo broker's live channel driven by the reference JavaScript client stack over each SockJS transport.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { claimsOf, startBroker } from './broker.mjs';
import { liveClient, subscribeConfirmed, transports, within } from './live.mjs';

let broker;
let token;
let userId;

before(async () => {
  broker = await startBroker();
  token = await broker.login('client1', 'Client@123');
  userId = claimsOf(token).userId;
});

after(async () => {
  await broker?.stop();
});

for (const transport of transports) {
  describe(`over ${transport}`, { timeout: 60000 }, () => {
    test('connects, receives a published message and disconnects with a receipt', async () => {
      const live = liveClient(broker.liveUrl(), transport, token);
      const connected = live.next('connect');
      live.client.activate();
      const frame = await connected;
      try {
        assert.equal(live.transportInUse(), transport);
        assert.equal(frame.headers.version, '1.2');
        assert.equal(frame.headers['heart-beat'], '0,0');

        const destination = `/topic/user/${userId}/orders`;
        const messages = [];
        let arrived;
        const firstMessage = new Promise((resolve) => (arrived = resolve));
        await within(
          10000,
          'subscription receipt',
          subscribeConfirmed(live.client, destination, (m) => (messages.push(m), arrived(m)), `sub-${transport}`),
        );

        const body = JSON.stringify({ transport, note: '₹ 1,23,456.75 नमस्ते' });
        await broker.control('publish', { broker: 'demo1', destination, body });
        const message = await within(10000, 'message', firstMessage);
        assert.equal(message.body, body);
        assert.equal(message.headers.destination, destination);
        assert.equal(message.headers['content-type'], 'application/json');
        assert.equal(Number(message.headers['content-length']), Buffer.byteLength(body, 'utf8'));
        assert.ok(message.headers['message-id']);

        // A raw, non-JSON body is passed on as it is.
        await broker.control('publish', { broker: 'demo1', destination, body: 'not json {' });
        await within(10000, 'second message', (async () => {
          while (messages.length < 2) await new Promise((r) => setTimeout(r, 20));
        })());
        assert.equal(messages[1].body, 'not json {');
      } finally {
        const disconnected = live.next('disconnect');
        await within(10000, 'deactivate', live.client.deactivate());
        const receipt = await disconnected;
        assert.equal(receipt.command, 'RECEIPT');
      }
    });

    test('a bad token is answered with an ERROR frame and a close', async () => {
      const live = liveClient(broker.liveUrl(), transport, 'not-a-valid-token');
      const error = live.next('error');
      const closed = live.next('close');
      live.client.activate();
      const frame = await error;
      await closed;
      await live.client.deactivate();
      assert.equal(frame.command, 'ERROR');
      assert.ok(frame.headers.message);
      assert.equal(live.count('connect'), 0);
    });

    test('a dropped connection is noticed and the client connects again', async () => {
      const live = liveClient(broker.liveUrl(), transport, token, { reconnectDelay: 200 });
      const first = live.next('connect');
      live.client.activate();
      await first;
      try {
        const closed = live.next('close', 30000);
        const again = live.next('connect', 30000);
        await broker.control('drop-connections', { broker: 'demo1' });
        await closed;
        await again;
        assert.equal(live.count('connect'), 2);
      } finally {
        await within(10000, 'deactivate', live.client.deactivate());
      }
    });
  });
}

test('a client may not subscribe to another user\'s topics', { timeout: 30000 }, async () => {
  const live = liveClient(broker.liveUrl(), 'websocket', token);
  const connected = live.next('connect');
  live.client.activate();
  await connected;
  const error = live.next('error');
  live.client.subscribe(`/topic/user/${userId + 1}/orders`, () => assert.fail('no message expected'));
  const frame = await error;
  await live.client.deactivate();
  assert.match(frame.headers.message, /denied/i);
});
