// Accessibility of KyProgressWidget: a progress bar with a value of 0..100 (the total
// percent) and a text that sums up the parts.
#pragma once

namespace ky {

// Installs the factory that gives every KyProgressWidget (and subclass) its accessible
// interface. Called by the widget; repeated calls do nothing.
void KyInstallProgressAccessibleFactory();

}  // namespace ky
