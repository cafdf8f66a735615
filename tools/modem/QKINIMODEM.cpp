// QKINIMODEM: office (1), shop (2) or modem (5) configuration read into
// QKINIMODEM.ASC, or the modem configuration sent (3, 4), with one call of
// inimodem(mode, text). Built on the earlier frame: it binds inimodem alone,
// opens no connection, logs 48 for any parameter file failure and writes its
// log lines with the fixed head QINIMODEM and the English texts.
#include "modem/modem.h"

QK_MODEM_TOOL(QKINIMODEM, "inimodem", .row = 1, .frame = qk::Frame::EarlierModem)
