#pragma once
// The simple macros of "system.alm": lists of screen functions and device actions, one whole
// macro per call, the macros taken in turn. Called on the scheduler thread after each start;
// the functions that operate widgets are posted to the GUI thread.
#include "core/conditions.h"
#include "core/devicetypes.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#pragma pack(push, 1)
struct SimpleMacroHeader {
    uint8_t unused1[257];
    uint8_t securityLevel;
    ConditionBlock condition;
    uint8_t stepCount;
};

struct SimpleMacroStep {
    uint8_t deviceStep; // 0 screen function
    uint16_t unused1;
    uint16_t function;       // 1..6
    uint32_t windowSelector; // function 2: bits 0-3 slot, 4-5 operation; function 5: all screens
    uint32_t target;
    uint8_t deviceMode; // bits 0-1 = 2 data action; bit 5 add/subtract, bit 6 add; bit 7 source + constant
    uint8_t unused2[2];
    DeviceTag targetTag;
    DeviceTag sourceTag;
    double constant;
    uint8_t bitAction; // 0 set, 1 reset, 2 pulse, 3 toggle
    uint32_t operationWord;
    uint32_t mask;
    uint8_t formula[154];
    uint8_t unused3[154];
};
#pragma pack(pop)
static_assert(sizeof(SimpleMacroHeader) == 524);
static_assert(sizeof(SimpleMacroStep) == 383);

class SimpleMacroTable {
public:
    // Made on the GUI thread: the posted screen functions run there.
    SimpleMacroTable();
    ~SimpleMacroTable();

    void allocMacros(int count);
    void setMacroHeader(int i, const QByteArray &header);
    void allocSteps(int i, int n);
    void setStep(int i, int j, const QByteArray &step);

    // Runs the next macro whole, then passes the turn on.
    void step();
    void runFunction(const SimpleMacroStep &step);
    void runDataAction(SimpleMacroStep &action);
    void runBitAction(SimpleMacroStep &action);
    bool conditionBlocked(SimpleMacroHeader &header);
    // GUI thread only.
    static void returnToSystemMenu();

    int macroCount() const { return int(m_macros.size()); }
    int nextIndex() const { return m_next; }

private:
    struct Macro {
        SimpleMacroHeader header{};
        std::vector<SimpleMacroStep> steps;
    };
    void postToGui(std::function<void()> work);

    std::vector<Macro> m_macros;
    int m_next = 0;
    // Posted work is dropped when the table goes (project reset).
    std::unique_ptr<QObject> m_guiContext;
};
