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

test('a client\'s subscription to another user\'s topics is acknowledged and never fed', { timeout: 30000 }, async () => {
  const live = liveClient(broker.liveUrl(), 'websocket', token);
  const connected = live.next('connect');
  live.client.activate();
  await connected;
  try {
    const theirs = `/topic/user/${userId + 1}/orders`;
    const own = `/topic/user/${userId}/orders`;
    await within(10000, 'receipt of the refused subscription',
      subscribeConfirmed(live.client, theirs, () => assert.fail('no message expected'), 'theirs'));
    let arrived;
    const ownMessage = new Promise((resolve) => (arrived = resolve));
    await within(10000, 'receipt of the own subscription', subscribeConfirmed(live.client, own, (m) => arrived(m), 'own'));
    // Published in this order on one connection: the own message arriving settles that the other never will.
    await broker.control('publish', { broker: 'demo1', destination: theirs, body: '{"n":1}' });
    await broker.control('publish', { broker: 'demo1', destination: own, body: '{"n":2}' });
    const message = await within(10000, 'own message', ownMessage);
    assert.equal(message.body, '{"n":2}');
    assert.equal(live.count('error'), 0);
    assert.equal(live.count('close'), 0);
  } finally {
    await live.client.deactivate();
  }
});
