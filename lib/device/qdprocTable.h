#ifndef KY_QDPROCTABLE_H
#define KY_QDPROCTABLE_H

// Inside the device database only. The table itself is generated from
// devices.tsv at build time (qdgen); its rows are in id order, row i holding
// id i + 1.

#include "qdproc.h"

extern const int kDeviceCount;
extern const DeviceRecord kDeviceTable[];

// The row of a device id; stops the program for an id outside the table.
const DeviceRecord &qdprocRow(int id);

#endif
