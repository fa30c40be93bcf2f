#include <yx/vcl/formfile.h>

namespace vcl {

TFiler::~TFiler() = default;

void TComponent::ReadState(TReader &Reader) { Reader.ReadProperties(this); }

void TComponent::DefineProperties(TFiler &Filer) {}

}  // namespace vcl
namespace vcl {
void TReader::ReadProperties(TPersistent *) { throw EReadError("form files are not read yet"); }
}  // namespace vcl
