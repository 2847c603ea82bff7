/* A Modbus RTU slave on libmodbus for the driver tests: serves the tables of modbuspeer.h on a
   terminal device and misbehaves on its special register addresses, the way libmodbus's own
   test server does. Usage: modbus_rtu_slave DEVICE [STATION]. Prints "ready" once it listens. */
#include "modbuspeer.h"

#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int covers(int first, int count, int address) {
    return first <= address && address < first + count;
}

/* Answers a register read from the tables, by hand, so the answer can be made wrong on purpose. */
static void reply_registers(modbus_t *ctx, modbus_mapping_t *map, const uint8_t *query, int station, int count) {
    uint8_t raw[3 + 2 * MODBUS_MAX_READ_REGISTERS];
    const int function = query[1];
    const int first = (query[2] << 8) | query[3];
    const uint16_t *table = function == 0x03 ? map->tab_registers : map->tab_input_registers;
    int i;
    raw[0] = (uint8_t)station;
    raw[1] = (uint8_t)function;
    raw[2] = (uint8_t)(2 * count);
    for (i = 0; i < count; ++i) {
        raw[3 + 2 * i] = (uint8_t)(table[first + i] >> 8);
        raw[4 + 2 * i] = (uint8_t)(table[first + i] & 0xFF);
    }
    modbus_send_raw_request(ctx, raw, 3 + 2 * count);
}

int main(int argc, char **argv) {
    modbus_t *ctx;
    modbus_mapping_t *map;
    int station = 1;
    unsigned a;
    if (argc < 2) {
        fprintf(stderr, "usage: %s DEVICE [STATION]\n", argv[0]);
        return 2;
    }
    if (argc > 2) station = atoi(argv[2]);

    ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, station) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], modbus_strerror(errno));
        return 1;
    }
    map = modbus_mapping_new(MODBUS_PEER_TABLE_SIZE, MODBUS_PEER_TABLE_SIZE, MODBUS_PEER_TABLE_SIZE,
                             MODBUS_PEER_TABLE_SIZE);
    if (!map) return 1;
    for (a = 0; a < MODBUS_PEER_TABLE_SIZE; ++a) {
        map->tab_bits[a] = (uint8_t)modbus_peer_coil(a);
        map->tab_input_bits[a] = (uint8_t)modbus_peer_discrete(a);
        map->tab_registers[a] = modbus_peer_holding(a);
        map->tab_input_registers[a] = modbus_peer_input(a);
    }
    /* Whatever a master sent while no slave listened is not a request to this one. */
    modbus_flush(ctx);
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        const int rc = modbus_receive(ctx, query);
        if (rc == 0) continue; /* addressed to another station */
        if (rc < 0) {
            if (errno == EMBBADCRC || errno == EMBBADDATA || errno == ETIMEDOUT) continue;
            break;
        }
        if (query[1] == 0x03 || query[1] == 0x04) {
            const int first = (query[2] << 8) | query[3];
            const int count = (query[4] << 8) | query[5];
            if (count >= 1 && count <= MODBUS_MAX_READ_REGISTERS && first + count <= MODBUS_PEER_TABLE_SIZE) {
                if (covers(first, count, MODBUS_PEER_EXCEPTION_ADDRESS)) {
                    modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
                    continue;
                }
                if (covers(first, count, MODBUS_PEER_WRONG_SLAVE_ADDRESS)) {
                    reply_registers(ctx, map, query, (station + 1) & 0xFF, count);
                    continue;
                }
                if (covers(first, count, MODBUS_PEER_SILENT_ADDRESS)) continue;
                if (covers(first, count, MODBUS_PEER_SHORT_ADDRESS)) {
                    reply_registers(ctx, map, query, station, count - 1);
                    continue;
                }
            }
        }
        modbus_reply(ctx, query, rc, map);
    }
    modbus_mapping_free(map);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
