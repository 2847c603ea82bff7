// Asks an independent S7 client (ISO-on-TCP) to read one item from the server on the given
// loopback port; the test that serves there takes the client's read request apart.
// Usage: node capture.js PORT ADDRESS
const NodeS7 = require('nodes7');

const port = Number(process.argv[2]);
const address = process.argv[3];
const conn = new NodeS7({ silent: true });
setTimeout(() => process.exit(3), 10000);
conn.initiateConnection({ port: port, host: '127.0.0.1', rack: 0, slot: 2 }, (err) => {
  if (typeof err !== 'undefined') process.exit(2);
  conn.addItems([address]);
  conn.readAllItems(() => process.exit(0));
});
