#pragma once

// Makes every text field in password mode show a screen reader (AT-SPI, through Qt's
// accessibility interfaces) only its mask, its name and its role: Qt Quick's own interface hands
// the typed text out as the field's value. Call once the application object exists.
void installMaskedFieldAccessibility();
