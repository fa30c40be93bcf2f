// Message services over an association: command and data sets cut into
// P-DATA-TF values and put together again.
#include "dicom_classes.h"
#include "net_classes.h"

void YDicomNet::InitMessages() {}
void YDicomNet::FreeMessages() {}

void YDicomNet::ReceiveData(const uint8_t *, uint32_t) {}
