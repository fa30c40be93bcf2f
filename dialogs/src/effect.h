// What the effect-family dialogs share: the effect classes, the effects
// library loaded for one call, the preview's status callback and stop flag.
#ifndef YX_DIALOGS_EFFECT_H
#define YX_DIALOGS_EFFECT_H

#include "dialogs_internal.h"

namespace yxdlg {

// One effect class: its name's text, its flag bit, its codes lo..hi and the
// text of its first effect (code c is named by text firstText + c - lo).
struct EffectClass {
    int text;
    uint32_t bit;
    uint32_t lo, hi;
    int firstText;
};
constexpr int kEffectClassCount = 16;
YXDLG_SHARED extern const EffectClass kEffectClasses[kEffectClassCount];

// The effects whose moving edge can carry the wand line.
YXDLG_SHARED bool IsWandEffect(uint32_t uEffect);

// libyxeffects.so beside this library, by absolute path, freed with the object.
class YXDLG_SHARED EffectsLibrary {
  public:
    EffectsLibrary();
    ~EffectsLibrary();
    EffectsLibrary(const EffectsLibrary &) = delete;
    EffectsLibrary &operator=(const EffectsLibrary &) = delete;
    // An entry by name, null when the library or the entry is missing.
    void *Entry(const char *pszName) const;

  private:
    HMODULE m_module = nullptr;
};

// The status callback during a played preview: dispatches what is waiting;
// Escape, or the stop flag set meanwhile, answers -100.
YXDLG_SHARED int PreviewStatus(int nPercent, void *pUser);
YXDLG_SHARED void SetPreviewStop(bool bStop);

// The effect dialog's templates.
void RegisterEffectTemplates(HINSTANCE hModule);
void RegisterGradientTemplates(HINSTANCE hModule);

} // namespace yxdlg

#endif
