/*
 * Copies the screen's pixels inside a window's rectangle into a bitmap in memory and writes them
 * behind the two BMP headers; since the source is the screen, whatever covers the window is in the
 * picture too, so it has to be in front and painted first.
 */
#pragma once

// A picture of a window as the screen shows it, frame included.
#include <windows.h>

#include <cstdio>

// The window's rectangle of the screen, as a 24-bit bottom-up BMP.
inline bool WriteWindowPicture(HWND window, const wchar_t* path) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, before);
    // GDI may hold drawing back in a batch; the flush puts the copied pixels into `bits` before
    // fwrite reads them.
    GdiFlush();
    // BMP rows are padded to 4 bytes: a width of 5 has 15 bytes of pixels and a stride of 16.
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    bool written = false;
    if (FILE* out = _wfopen(path, L"wb")) {
        written = fwrite(&file, sizeof file, 1, out) == 1 &&
                  fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                  fwrite(bits, imageSize, 1, out) == 1;
        // Closed even after a failed write; buffered bytes may fail only here.
        written = fclose(out) == 0 && written;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}
