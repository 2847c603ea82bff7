// Any bytes as the multi-station link's network input. On the server's side: a station's lines and
// write records, arriving in chunks of the input's size into a read buffer of the input's size and
// taken one message per service period as the server takes them, each then handled against served
// images of the input's sizes and the project's memory images. On a client station's side: the
// server's image answers, fed to the client's socket in chunks, with a status line and its image
// request before each chunk that finds no image on its way, as the client's timer sends them.
#include "core/memoryimages.h"
#include "core/multilink.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "fuzzworld.h"
#include "multilinkinput.h"
#include "socketfeed.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using multilink::StationInput;
using multilink::StationMessage;

// The program around the link, made once: memory images for every PLC connection and an idle
// server (no listen address: it serves no socket, only the messages handed to it).
struct LinkWorld : FuzzWorld<QCoreApplication> {
    LinkWorld() : FuzzWorld("fuzz_multilink"), server(nullptr, idleServer()) {
        simulationMode.store(SimOffline);
        plcAccess.createImages({0, 128, 128, 128, 128}, {0, 4, 4, 4, 4});
        if (server.isListening()) std::abort();
    }
    static multilink::Settings idleServer() {
        multilink::Settings settings;
        settings.listenAddress.clear();
        return settings;
    }
    MultiToOne_server server;
    LoopbackListener listener;
    SocketFeed feed;
};

struct Images {
    explicit Images(const fuzzlink::Header &header)
        : com1(header.com1Size % (fuzzlink::kMostImage + 1)),
          com2(header.com2Size % (fuzzlink::kMostImage + 1)) {
        for (std::size_t i = 0; i < com1.size(); ++i)
            com1[i] = uint8_t(i ^ 0x5A);
        std::fill(com2.begin(), com2.end(), uint8_t(0x21));
    }
    static multilink::LinkImage link(std::vector<uint8_t> &image) { return {image.data(), image.size()}; }
    std::vector<uint8_t> com1;
    std::vector<uint8_t> com2;
};

// Everything a write may change: the served images, the write segment's first slot and every
// memory image.
QByteArray writeState(const Images &images) {
    QByteArray state(reinterpret_cast<const char *>(images.com1.data()), qsizetype(images.com1.size()));
    state.append(reinterpret_cast<const char *>(images.com2.data()), qsizetype(images.com2.size()));
    state.append(reinterpret_cast<const char *>(segmentData(SegmentId::PlcWrite)),
                 qsizetype(multilink::kRecordSize));
    state.append(reinterpret_cast<const char *>(segmentData(SegmentId::InternalImage)),
                 qsizetype(kInternalImageSize));
    for (uint8_t connection = ConnCom1; connection < kConnectionCount; ++connection) {
        const ImageView view = images::view(connection);
        if (view.data) state.append(reinterpret_cast<const char *>(view.data), qsizetype(view.size));
    }
    return state;
}

// A message as the input handed it out: one line of at most the longest length, split at ":", of
// the kind its first letter names.
void checkMessage(const StationMessage &message) {
    qsizetype line = message.fields.size() - 1;
    for (const QByteArray &field : message.fields)
        line += field.size();
    if (line + 1 > multilink::kMaxLineLength) std::abort();
    const char first = message.fields.value(0).isEmpty() ? '\0' : message.fields[0][0];
    const StationMessage::Kind kind = first == 'W'   ? StationMessage::Kind::Write
                                      : first == 'P' ? StationMessage::Kind::Status
                                                     : StationMessage::Kind::Other;
    if (message.kind != kind) std::abort();
}

// One service period: the next whole message, handled. A write refused whole changes nothing; an
// answer is a whole image or nothing.
StationInput::Result serveOne(LinkWorld &world, StationInput &input, QBuffer &reply, const Images &images) {
    StationMessage message;
    const StationInput::Result result = input.next(message);
    if (result != StationInput::Result::Message) return result;
    checkMessage(message);
    const bool write = message.kind == StationMessage::Kind::Write;
    const QByteArray before = write ? writeState(images) : QByteArray();
    const qint64 answered = reply.size();
    if (!world.server.handleMessage(message, &reply) && (!write || writeState(images) != before))
        std::abort();
    const qint64 added = reply.size() - answered;
    if (added != 0 && added != qint64(images.com1.size()) && added != qint64(images.com2.size()))
        std::abort();
    return result;
}

// Each run starts from blank memory images and write slot, so it does the same every time.
void clearWriteState() {
    std::memset(segmentData(SegmentId::PlcWrite), 0, multilink::kRecordSize);
    std::memset(segmentData(SegmentId::InternalImage), 0, kInternalImageSize);
    for (uint8_t connection = ConnCom1; connection < kConnectionCount; ++connection)
        if (const ImageView view = images::view(connection); view.data) std::memset(view.data, 0, view.size);
}

void serve(LinkWorld &world, const fuzzlink::Header &header, QByteArrayView bytes) {
    clearWriteState();
    Images images(header);
    world.server.setImages(Images::link(images.com1), Images::link(images.com2));
    StationInput input(multilink::kMinReadBuffer + 8 * header.room);
    QByteArray answers;
    QBuffer reply(&answers);
    reply.open(QIODevice::WriteOnly);
    for (const QByteArrayView piece : arrivals(bytes, header.chunk)) {
        // More than the buffer holds: the server disconnects the station.
        if (!input.append(piece)) return;
        if (input.buffered() > input.capacity()) std::abort();
        if (serveOne(world, input, reply, images) == StationInput::Result::Overflow) return;
    }
    // Later periods take what is left whole.
    while (serveOne(world, input, reply, images) == StationInput::Result::Message) {
    }
}

void mirror(LinkWorld &world, const fuzzlink::Header &header, QByteArrayView bytes) {
    Images images(header);
    multilink::Settings settings;
    settings.serverAddress = QStringLiteral("127.0.0.1");
    settings.port = world.listener.port();
    MultiToOne_client client(nullptr, settings);
    client.setImages(Images::link(images.com1), Images::link(images.com2));
    world.feed.attach(*client.socket());
    world.listener.drain();
    for (const QByteArrayView piece : arrivals(bytes, header.chunk)) {
        if (!client.receiving()) client.sendStatus();
        world.feed.send(piece, *client.socket());
        // Bytes that no request asked for are dropped, so they never shift the next image.
        if (client.socket()->bytesAvailable() != 0) std::abort();
    }
    world.feed.closePeer();
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<LinkWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LinkWorld &world = theWorld<LinkWorld>();
    fuzzlink::Header header;
    if (!takeHeader(data, size, header)) return 0;
    const QByteArrayView bytes(data + sizeof header, qsizetype(size - sizeof header));
    if (header.target % fuzzlink::kTargetCount == fuzzlink::Server)
        serve(world, header, bytes);
    else
        mirror(world, header, bytes);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    world.recorder.clear();
    return 0;
}
