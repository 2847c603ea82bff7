#include "logging/loggingservices.h"

#include "logging/loggingengine.h"

namespace loggingservices {
namespace {
// The page tick samples the one logging engine while it is loaded.
class EngineService : public LoggingTickService {
public:
    int loggingBlockCount() const override {
        return loggingEngine.isLoaded() ? loggingEngine.blockCount() : 0;
    }
    void sampleLogging() override { loggingEngine.sample(); }
};
EngineService engineService;

LoggingTickService *installed = nullptr;
} // namespace

LoggingTickService &service() {
    return installed ? *installed : engineService;
}

void install(LoggingTickService *s) {
    installed = s;
}

void reset() {
    installed = nullptr;
}
} // namespace loggingservices
