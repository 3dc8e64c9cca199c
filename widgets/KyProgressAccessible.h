// Accessibility of KyProgressWidget: a progress bar with a value of 0..100 (the total
// percent) and a text that sums up the parts: the Value text is the summary, the Description
// the programmer's accessibleDescription followed by the summary (KyProgressDescription).
#pragma once

namespace ky {

// Installs the factory that gives every KyProgressWidget (and subclass) its accessible
// interface. Called by the widget; repeated calls do nothing.
void KyInstallProgressAccessibleFactory();

}  // namespace ky
