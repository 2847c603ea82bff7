// Drives an independent FINS/UDP client (the omron-fins package) against a UDP socket on the
// loopback address, for comparing its FINS commands and its decoding with the CJ1 driver's.
// Usage: node fins_probe.js read ADDRESS COUNT RESPONSE_HEX
//        node fins_probe.js write ADDRESS VALUE RESPONSE_HEX
// Prints "COMMAND <hex>" (the client's command after its 10-byte header), then "VALUES a,b,..."
// for a read or "END <end code>" for a write, as the client decoded the response it was given
// (RESPONSE_HEX: the FINS response after the header: command, end code, data).
'use strict';
const dgram = require('dgram');
const fins = require('omron-fins');

const [mode, address, arg, responseHex] = process.argv.slice(2);
const socket = dgram.createSocket('udp4');
const failTimer = setTimeout(() => {
    console.log('TIMEOUT');
    process.exit(2);
}, 5000);

socket.on('message', (packet, remote) => {
    console.log('COMMAND ' + packet.subarray(10).toString('hex').toUpperCase());
    const header = Buffer.from(packet.subarray(0, 10));
    header[0] = 0xc0; // a response
    // Destination and source swap places.
    for (let i = 0; i < 3; ++i) [header[3 + i], header[6 + i]] = [header[6 + i], header[3 + i]];
    socket.send(Buffer.concat([header, Buffer.from(responseHex, 'hex')]), remote.port, remote.address);
});

socket.bind(0, '127.0.0.1', () => {
    const client = fins.FinsClient(socket.address().port, '127.0.0.1', {protocol: 'udp', timeout: 3000});
    const done = (err, msg) => {
        clearTimeout(failTimer);
        if (err || !msg || msg.timeout) {
            console.log('ERROR ' + String(err || (msg && msg.timeout ? 'timeout' : 'no reply')));
            process.exit(1);
        }
        if (mode === 'read') console.log('VALUES ' + msg.response.values.join(','));
        else console.log('END ' + msg.response.endCode);
        client.close && client.close();
        socket.close();
        process.exit(0);
    };
    client.on('error', (e) => {
        console.log('ERROR ' + e);
        process.exit(1);
    });
    // The client counts itself connected only after its open event has been handled.
    client.on('open', () => setImmediate(() => {
        if (mode === 'read') client.read(address, Number(arg), done);
        else client.write(address, Number(arg), done);
    }));
});
