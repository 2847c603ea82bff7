"""A Modbus ASCII slave on pymodbus for the driver tests.

Serves the tables the driver tests expect (the pattern of modbuspeer.h) on a terminal device
and misbehaves on four register addresses given on the command line, in the manner of
libmodbus's own test server. Prints "ready" once it listens.

usage: modbus_ascii_slave.py DEVICE EXCEPTION WRONG_SLAVE SILENT SHORT [--shared]
  --shared  coils and discrete inputs are one table, holding and input registers another,
            as a PLC that maps its devices onto both read functions has it.
"""
import asyncio
import importlib
import sys

# pymodbus imports its serial transport lazily, so a missing module would only show as a
# slave that never answers: check every module the serial server needs before starting.
REQUIRED_MODULES = (
    ("pymodbus", "python3-pymodbus"),
    ("serial", "python3-serial"),
    ("serial_asyncio", "python3-serial-asyncio"),
)
for module, package in REQUIRED_MODULES:
    try:
        importlib.import_module(module)
    except ImportError as error:
        sys.exit(f"modbus_ascii_slave: Python module '{module}' is missing ({error}); "
                 f"install the Debian package {package}")

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.exceptions import NoSuchSlaveException
from pymodbus.server.async_io import ModbusSerialServer
from pymodbus.transaction import ModbusAsciiFramer

TABLE_SIZE = 0x10000
REGISTER_READS = (3, 4)


def holding(a):
    return (a * 7 + 0x1234) & 0xFFFF


def input_register(a):
    return (a * 3 + 0x4000) & 0xFFFF


class FaultyContext(ModbusSlaveContext):
    """A slave's tables whose special addresses make it answer wrongly."""

    def __init__(self, faults, **kwargs):
        super().__init__(**kwargs)
        self.exception, self.wrong_slave, self.silent, self.short = faults
        self.answer_as_other_slave = False

    @staticmethod
    def covers(address, count, special):
        return address <= special < address + count

    def validate(self, fc_as_hex, address, count=1):
        self.answer_as_other_slave = False
        if fc_as_hex in REGISTER_READS:
            if self.covers(address, count, self.exception):
                return False  # pymodbus answers exception 02
            if self.covers(address, count, self.silent):
                raise NoSuchSlaveException("stays silent")  # no answer at all
            if self.covers(address, count, self.wrong_slave):
                self.answer_as_other_slave = True
        return super().validate(fc_as_hex, address, count)

    def getValues(self, fc_as_hex, address, count=1):
        values = super().getValues(fc_as_hex, address, count)
        if fc_as_hex in REGISTER_READS and self.covers(address, count, self.short):
            values = values[:-1]
        return values


def main():
    device = sys.argv[1]
    faults = [int(text, 0) for text in sys.argv[2:6]]
    shared = "--shared" in sys.argv[6:]

    coils = ModbusSequentialDataBlock(0, [a % 3 == 0 for a in range(TABLE_SIZE)])
    discretes = coils if shared else ModbusSequentialDataBlock(0, [a % 5 == 1 for a in range(TABLE_SIZE)])
    registers = ModbusSequentialDataBlock(0, [holding(a) for a in range(TABLE_SIZE)])
    inputs = registers if shared else ModbusSequentialDataBlock(0, [input_register(a) for a in range(TABLE_SIZE)])
    slave = FaultyContext(faults, di=discretes, co=coils, hr=registers, ir=inputs, zero_mode=True)
    context = ModbusServerContext(slaves=slave, single=True)

    def manipulate(response):
        if slave.answer_as_other_slave:
            response.unit_id = (response.unit_id + 1) & 0xFF
            slave.answer_as_other_slave = False
        return response, False

    async def serve():
        server = ModbusSerialServer(context, ModbusAsciiFramer, port=device, baudrate=9600,
                                    ignore_missing_slaves=True, response_manipulator=manipulate)
        await server.start()
        print("ready", flush=True)
        await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
