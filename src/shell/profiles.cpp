#include "vorni_native_shell_state.h"

QCoro::Task<> VorniNativeShellState::restoreState()
{
    // Nothing is saved until the preference and credential stores exist.
    co_return;
}

void VorniNativeShellState::applyPlaylistPresetFromTitle() {}
