/* Reads and works the windows of another Windows program, for tests that
   look at what it shows (under Wine):
     window_texts TITLE              prints the text of every control in the
                                     top-level window whose title begins
                                     with TITLE, one control a line
     window_texts TITLE title        prints that window's whole title
     window_texts TITLE click ID     clicks the button with that control id
     window_texts TITLE uncheck ID   clears the check box with that id
   Waits up to a minute for such a window; exits 1 where none comes, 2 on a
   wrong call. Texts are printed in UTF-8, a line break in one as "\n". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

struct Search {
  const wchar_t* title;
  HWND found;
};

static BOOL CALLBACK MatchTitle(HWND window, LPARAM search) {
  struct Search* s = (struct Search*)search;
  wchar_t title[256];
  if (IsWindowVisible(window) && GetWindowTextW(window, title, 256) &&
      wcsncmp(title, s->title, wcslen(s->title)) == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK PrintText(HWND control, LPARAM unused) {
  (void)unused;
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t text[4096];
  char utf8[16384];
  const int length = GetWindowTextW(control, text, 4096);
  if (length <= 0) return TRUE;
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  for (const char* c = utf8; *c; ++c) {
    if (*c == '\r') continue;
    if (*c == '\n')
      fputs("\\n", stdout);
    else
      putchar(*c);
  }
  putchar('\n');
  return TRUE;
}

/* The control with that id anywhere in the window (NSIS's pages are
   dialogs inside the installer's). */
struct ById {
  int id;
  HWND found;
};

static BOOL CALLBACK MatchId(HWND control, LPARAM search) {
  struct ById* s = (struct ById*)search;
  if (GetDlgCtrlID(control) == s->id && IsWindowVisible(control)) {
    s->found = control;
    return FALSE;
  }
  return TRUE;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 4) return 2;
  struct Search search = {argv[1], NULL};
  for (int tries = 0; tries < 600 && !search.found; ++tries) {
    EnumWindows(MatchTitle, (LPARAM)&search);
    if (!search.found) Sleep(100);
  }
  if (!search.found) return 1;
  if (argc == 2) {
    EnumChildWindows(search.found, PrintText, 0);
    return 0;
  }
  if (argc == 3) return wcscmp(argv[2], L"title") == 0 ? !PrintText(search.found, 0) : 2;
  struct ById byId = {_wtoi(argv[3]), NULL};
  EnumChildWindows(search.found, MatchId, (LPARAM)&byId);
  if (!byId.found) return 1;
  if (wcscmp(argv[2], L"click") == 0)
    PostMessageW(GetParent(byId.found), WM_COMMAND, MAKEWPARAM(byId.id, BN_CLICKED), (LPARAM)byId.found);
  else if (wcscmp(argv[2], L"uncheck") == 0)
    SendMessageW(byId.found, BM_SETCHECK, BST_UNCHECKED, 0);
  else
    return 2;
  return 0;
}
