/* What the Modbus test slaves and the driver tests agree on: the register pattern the slaves
   start with and the register addresses that make a slave misbehave. Plain C, so the C slave
   includes it too; the Python slave gets the addresses on its command line. */
#ifndef PANELSIM_MODBUSPEER_H
#define PANELSIM_MODBUSPEER_H

/* Every table spans the whole 16-bit address space. */
#define MODBUS_PEER_TABLE_SIZE 0x10000

/* A register read (03 or 04) whose range covers one of these addresses is answered:  */
#define MODBUS_PEER_EXCEPTION_ADDRESS 0x1F00   /* with exception 02 (illegal data address) */
#define MODBUS_PEER_WRONG_SLAVE_ADDRESS 0x1F01 /* from the next station number up */
#define MODBUS_PEER_SILENT_ADDRESS 0x1F02      /* not at all */
#define MODBUS_PEER_SHORT_ADDRESS 0x1F03       /* with one register fewer than asked */

/* Starting contents, so every read can be checked against a known value. */
static inline unsigned short modbus_peer_holding(unsigned address) {
    return (unsigned short)(address * 7u + 0x1234u);
}
static inline unsigned short modbus_peer_input(unsigned address) {
    return (unsigned short)(address * 3u + 0x4000u);
}
static inline int modbus_peer_coil(unsigned address) {
    return address % 3u == 0;
}
static inline int modbus_peer_discrete(unsigned address) {
    return address % 5u == 1;
}

#endif
