#!/usr/bin/env python3
"""A fake remote panel for the viewer's tests, built from the wire layouts alone.

It listens on 127.0.0.1 on two free ports (pictures and touches; the probe), prints
"PORTS <image> <probe>" and then obeys one command per line on stdin, answering "OK ..." when done:
  picture W H BPL FMT RRGGBB [RRGGBB...]   one message per colour, all in one segment
  picture565 W H BPL FMT RRGGBB [...]       the same with 16-bit 5-6-5 pixels, each little-endian
  raw HEX                                   these bytes, as they are
  header COUNT BYTES W H BPL FMT            a header alone
  touches                                   "OK <hex of every byte received so far>"
  accepted                                  "OK <image connections> <probe connections>"
  stream N W H LAST                          N-1 pictures W x H, then one W x LAST, back to back
  refuse                                    stop listening on the probe port
  close                                     close the image connection
  quit
"""
import socket
import struct
import sys
import threading
import time

lock = threading.Lock()
received = bytearray()
image_conn = None
counts = [0, 0]


def listen():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


def serve_image(server):
    global image_conn
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            return
        with lock:
            image_conn = conn
            counts[0] += 1
        threading.Thread(target=read_image, args=(conn,), daemon=True).start()


def read_image(conn):
    while True:
        try:
            data = conn.recv(4096)
        except OSError:
            return
        if not data:
            return
        with lock:
            received.extend(data)


def serve_probe(server):
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            return
        with lock:
            counts[1] += 1
        conn.close()


def picture(width, height, bpl, fmt, rgb):
    # Format 4 (32-bit RGB) as the image keeps it in memory on a little-endian host: B, G, R, 0xff.
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    line = bytes([b, g, r, 0xFF]) * width
    line += b"\0" * (bpl - len(line))
    data = line * height
    return struct.pack(">IIIIII", 5, len(data), width, height, bpl, fmt) + data


def picture565(width, height, bpl, fmt, rgb):
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    line = struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)) * width
    line += b"\0" * (bpl - len(line))
    data = line * height
    return struct.pack(">IIIIII", 5, len(data), width, height, bpl, fmt) + data


def connection():
    # The viewer may see its connection established before accept() has returned here.
    for _ in range(500):
        with lock:
            if image_conn is not None:
                return image_conn
        time.sleep(0.01)
    raise RuntimeError("no image connection")


def send(data):
    connection().sendall(data)


def main():
    image_server = listen()
    probe_server = listen()
    threading.Thread(target=serve_image, args=(image_server,), daemon=True).start()
    threading.Thread(target=serve_probe, args=(probe_server,), daemon=True).start()
    print("PORTS %d %d" % (image_server.getsockname()[1], probe_server.getsockname()[1]), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        try:
            answer = run(cmd, words, image_server, probe_server)
        except Exception as error:  # reported to the test, which fails on it
            answer = "ERR %s" % error
        if answer is None:
            break
        print(answer, flush=True)


def run(cmd, words, image_server, probe_server):
    answer = "OK"
    if cmd == "picture":
        w, h, bpl, fmt = (int(x) for x in words[1:5])
        send(b"".join(picture(w, h, bpl, fmt, int(c, 16)) for c in words[5:]))
    elif cmd == "picture565":
        w, h, bpl, fmt = (int(x) for x in words[1:5])
        send(b"".join(picture565(w, h, bpl, fmt, int(c, 16)) for c in words[5:]))
    elif cmd == "stream":
        n, w, h, last = (int(x) for x in words[1:5])
        frame = picture(w, h, w * 4, 4, 0x808080)
        for _ in range(n - 1):
            send(frame)
        send(picture(w, last, w * 4, 4, 0x0000FF))
    elif cmd == "raw":
        send(bytes.fromhex(words[1]))
    elif cmd == "header":
        send(struct.pack(">IIIIII", *(int(x) for x in words[1:7])))
    elif cmd == "touches":
        with lock:
            answer = "OK " + received.hex()
    elif cmd == "accepted":
        with lock:
            answer = "OK %d %d" % (counts[0], counts[1])
    elif cmd == "refuse":
        probe_server.close()
    elif cmd == "close":
        conn = connection()
        conn.shutdown(socket.SHUT_RDWR)
        conn.close()
    elif cmd == "quit":
        return None
    return answer


if __name__ == "__main__":
    main()
