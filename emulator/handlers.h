// What each entry point does once the adapter (call.h) has journaled the
// call, consulted the fault plan and checked the connection. The table
// (qk/gateway_entry_points.inc) names each entry point's handler; its
// arguments are those of the entry point's call shape, after its row.
//
// `stored` and `store` are the common handlers of the record downloads and
// uploads: they answer the record stored under the index and keep the line
// sent under it. The others belong to one entry point or a few.
#pragma once

#include "emulator.h"

namespace portallib::handlers {

// ---- service (service.cpp) ----
int accept(const Entry&, int a, int b, int c, int d);
int open_connection(const Entry&, const char* ip, int port_local, int port_desti, int count);
int close_connection(const Entry&);
int register_scale(const Entry&, int terminal, int section, int master, const char* ip);
int modem(const Entry&, int mode, char* buf);

// ---- records (records.cpp) ----
int stored(const Entry&, int type, int number, int first, int last, char* buf);
int stored(const Entry&, int type, int number, int first, int last, char* buf, int value);
int stored(const Entry&, int type, int number, char* buf);
int stored(const Entry&, int type, int number, int index, char* buf);
int bob_stored(const Entry&, int type, int number, int first, int last, char* buf, int selector);
int totvnx_header(const Entry&, int type, int number, int first, int last, char* buf);
int config_block(const Entry&, int type, int number, int kind, char* buf);
int dump(const Entry&, int type, int number, int address, int count, unsigned char* buf);

int store(const Entry&, int type, int number, int first, int last, const char* line);
int store(const Entry&, int type, int number, int index, const char* line);
int bob_store(const Entry&, int type, int number, int first, int last, const char* line, int selector);
int ingredient_store(const Entry&, int type, int number, int first, int last, const char* record);

// ---- images and labels (files.cpp) ----
int image_to_file(const Entry&, int type, int number, const char* file);
int file_to_image(const Entry&, int type, int number, const char* file);
int label_to_file(const Entry&, int type, int number, int label, const char* file);
int file_to_label(const Entry&, int type, int number, int label, const char* file);

// ---- totals tickets (tickets.cpp) ----
int count_tickets(const Entry&, int type, int number, int* count);
int ticket(const Entry&, int type, int number, int first, int last, char* buf, int closing);
// The fault plan's add:N: N new lines at the scale a read of the
// destination reaches (nothing when none does).
void add_ticket_lines(int type, int number, int lines);

// ---- commands (commands.cpp) ----
int clear(const Entry&, int type, int number, int param);
int clear_totals(const Entry&, int type, int number, int param);
int erase_label(const Entry&, int type, int number, int label);
int lock(const Entry&, int type, int number);
int delete_articles(const Entry&, int type, int number, int first, int last, int param);
int password(const Entry&, int type, int number, const char* text);

}  // namespace portallib::handlers
