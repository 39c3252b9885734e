#include "server/Session.h"

#include "server/ServerFrame.h"
#include "server/ServerLog.h"

#include <google/protobuf/message_lite.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace sw {

Session::Session(std::uint64_t id, asio::ip::tcp::socket socket, PackageHandler onPackage,
                 CloseHandler onClose)
    : id(id), socket(std::move(socket)), onPackage(std::move(onPackage)), onClose(std::move(onClose)) {
    std::error_code error;
    const auto remote = this->socket.remote_endpoint(error);
    address = error ? std::string("unknown peer") : remote.address().to_string();
    peer = error ? address : address + ":" + std::to_string(remote.port());
    this->socket.set_option(asio::ip::tcp::no_delay(true), error);
}

void Session::SimulateNetwork(const NetSimSettings& settings) {
    sim = std::make_unique<SessionNetSim>(socket.get_executor(), settings);
}

void Session::Start() {
    ReadSome();
}

void Session::ReadSome() {
    // What is left is the start of a frame (shorter than a frame): it moves to the front, so
    // the rest of the buffer takes the next read.
    if (inStart > 0) {
        std::memmove(inbox.data(), inbox.data() + inStart, inEnd - inStart);
        inEnd -= inStart;
        inStart = 0;
    }
    const auto into = asio::buffer(inbox.data() + inEnd, inbox.size() - inEnd);
    socket.async_read_some(into, [self = shared_from_this()](std::error_code error, std::size_t size) {
        if (!self->open) {
            return;
        }
        if (error) {
            const std::string reason = error == asio::error::eof ? "closed by peer" : error.message();
            if (!self->sim) {
                self->Close(reason);
                return;
            }
            // Behind the frames the simulator still holds, as the close would come behind them.
            self->sim->EndIn(reason);
            self->PumpSim();
            return;
        }
        self->inEnd += size;
        if (self->sim) {
            self->HoldCutFrames();
            return;
        }
        self->Deliver();
    });
}

void Session::Deliver() {
    for (int handed = 0;; ++handed) {
        // A hold taken outside this connection's own commands (a room tick saving the player)
        // finds a read already under way: what it brings waits in the buffer until the release.
        if (holds > 0) {
            readWaiting = true;
            return;
        }
        if (handed == FramesPerTurn) {
            // The other connections' reads that are ready run before this one's next frames.
            asio::post(socket.get_executor(), [self = shared_from_this()] {
                if (self->open) {
                    self->Deliver();
                }
            });
            return;
        }
        const auto cut = ServerFrame::CutFrame(std::span(inbox.data() + inStart, inEnd - inStart));
        if (cut.Step == EFrameCut::BadLength) {
            Close("frame length out of bounds");
            return;
        }
        if (cut.Step == EFrameCut::NeedMore) {
            ReadSome();
            return;
        }
        inStart += cut.Size;
        onPackage(*this, ServerFrame::Cmd(cut.Body), cut.Body.subspan(ServerFrame::CmdSize));
        if (!open) {
            return;
        }
    }
}

void Session::ReleaseInput() {
    if (holds > 0 && --holds == 0 && readWaiting && open) {
        readWaiting = false;
        if (sim) {
            PumpSim();
        } else {
            Deliver();
        }
    }
}

void Session::HoldCutFrames() {
    for (;;) {
        const auto cut = ServerFrame::CutFrame(std::span(inbox.data() + inStart, inEnd - inStart));
        if (cut.Step == EFrameCut::BadLength) {
            // The frames before it are handed on first, as without the simulator.
            sim->EndIn("frame length out of bounds");
            PumpSim();
            return;
        }
        if (cut.Step == EFrameCut::NeedMore) {
            break;
        }
        inStart += cut.Size;
        sim->HoldIn(cut.Body, cut.Size);
    }
    if (sim->HeldInBytes() < SessionNetSim::MaxHeldInBytes) {
        ReadSome();
    } else {
        simReadPaused = true;
    }
    PumpSim();
}

void Session::PumpSim() {
    if (!open) {
        return;
    }
    WriteDueSim();
    for (int handed = 0;; ++handed) {
        if (holds > 0) {
            readWaiting = true;
            break;
        }
        if (handed == FramesPerTurn) {
            asio::post(socket.get_executor(), [self = shared_from_this()] {
                if (self->open) {
                    self->PumpSim();
                }
            });
            return;
        }
        auto body = sim->TakeIn();
        if (!body) {
            break;
        }
        const std::span<const std::uint8_t> frame(*body);
        onPackage(*this, ServerFrame::Cmd(frame), frame.subspan(ServerFrame::CmdSize));
        if (!open) {
            return;
        }
    }
    if (holds == 0) {
        if (auto reason = sim->DueEnd()) {
            Close(*reason);
            return;
        }
    }
    if (simReadPaused && sim->HeldInBytes() < SessionNetSim::MaxHeldInBytes / 2) {
        simReadPaused = false;
        ReadSome();
    }
    ArmSim();
}

void Session::WriteDueSim() {
    if (const std::size_t due = sim->TakeOut(queued); due > 0) {
        queuedFrames += due;
        if (!writing) {
            writing = true;
            asio::post(socket.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
        }
    }
}

void Session::ArmSim() {
    sim->Arm(holds > 0, [self = shared_from_this()] {
        if (self->open) {
            self->PumpSim();
        }
    });
}

std::uint8_t* Session::BeginFrame(std::int16_t cmd, std::size_t payloadSize) {
    if (!open) {
        return nullptr;
    }
    if (payloadSize > ServerFrame::MaxPayload) {
        ServerLog::Error("reply on command " + std::to_string(cmd) + " to " + peer + " is " +
                         std::to_string(payloadSize) + " bytes, more than a frame holds");
        return nullptr;
    }
    // A client that does not read its replies would otherwise hold ever more of the server's
    // memory.
    if (QueueFull()) {
        Close("client does not read its replies");
        return nullptr;
    }
    frameBegin = queued.size();
    return ServerFrame::AppendHeader(queued, cmd, payloadSize);
}

void Session::FinishFrame() {
    if (sim) {
        // The frame goes into the simulator; it joins the writes once it comes out.
        // Only the writes: a handler that sends must not have the next frames handed on
        // inside it.
        sim->HoldOut(std::span(queued).subspan(frameBegin));
        queued.resize(frameBegin);
        WriteDueSim();
        ArmSim();
        return;
    }
    ++queuedFrames;
    if (!writing) {
        // The write starts once the handler that is sending has returned, so everything it
        // sends to this client (a tick relays hundreds of moves in a crowd) leaves in one write.
        writing = true;
        asio::post(socket.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
    }
}

bool Session::Send(std::int16_t cmd, std::span<const std::uint8_t> payload) {
    std::uint8_t* at = BeginFrame(cmd, payload.size());
    if (!at) {
        return false;
    }
    if (!payload.empty()) {
        std::memcpy(at, payload.data(), payload.size());
    }
    FinishFrame();
    return true;
}

bool Session::Send(std::int16_t cmd, const google::protobuf::MessageLite& message) {
    // ByteSizeLong also caches the sizes that the serialization below relies on, so the message
    // must not change in between.
    const std::size_t size = message.ByteSizeLong();
    const std::size_t frameStart = queued.size();
    // Serialized straight into the queue, behind its frame header.
    std::uint8_t* at = BeginFrame(cmd, size);
    if (!at) {
        return false;
    }
    if (size > 0 && message.SerializeWithCachedSizesToArray(at) != at + size) {
        // Cuts off the header and any partial payload, so the next frame starts where the client
        // expects one.
        queued.resize(frameStart);
        ServerLog::Error("cannot serialise the reply on command " + std::to_string(cmd));
        return false;
    }
    FinishFrame();
    return true;
}

void Session::WriteNext() {
    if (written.capacity() > KeptBufferBytes) {
        written = {};
    }
    written.clear();
    writingFrames = 0;
    // With `writing` false again, the next FinishFrame posts a new write.
    if (queued.empty() || !open) {
        writing = false;
        return;
    }
    writing = true;
    // Everything queued so far goes out in this write; what is sent meanwhile queues behind it.
    std::swap(queued, written);
    // Frames on their way still count as waiting: 600 being written and 424 queued reach the limit
    // of 1024.
    writingFrames = std::exchange(queuedFrames, 0);
    asio::async_write(socket, asio::buffer(written), [self = shared_from_this()](std::error_code error, std::size_t) {
        if (!self->open) {
            return;
        }
        if (error) {
            self->Close(error.message());
            return;
        }
        self->WriteNext();
    });
}

void Session::Close(std::string_view reason) {
    if (!open) {
        return;
    }
    auto keepAlive = shared_from_this();
    open = false;
    if (sim) {
        sim->Cancel();
    }
    std::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    ServerLog::Info("connection " + std::to_string(id) + " (" + peer + ") closed: " + std::string(reason));
    if (onClose) {
        onClose(*this);
    }
}

}  // namespace sw
