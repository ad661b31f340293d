; The per-user installer: unpacks one package folder into
; %LOCALAPPDATA%\Programs\Nivora without administrator rights, so the
; folders the program keeps beside itself (config.json, data, logs) are the
; user's to write. Built by scripts/windows-installer, which passes:
;   VERSION      four-part version, e.g. 1.3.0.0
;   PACKAGE_DIR  the package folder (Nivora.exe at its top)
;   LISTS        folder with install_files.nsh, uninstall_files.nsh, package_size.nsh
;   OUTFILE      the installer to write
;   SIGN         optional: a command that signs the file named by its argument
;   COMPRESSOR   optional: SetCompressor's arguments (default /SOLID lzma)
;
; Silent use: Setup.exe /S [/D=folder]; Uninstall.exe /S [/REMOVEDATA].
; The uninstaller keeps config.json, data and logs unless asked to remove them
; (a check box, off by default, or /REMOVEDATA). Installing over an earlier
; version first runs that version's uninstaller in keep mode, so files the new
; version no longer has go away and the user's files stay.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
!ifndef COMPRESSOR
!define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include "${LISTS}/package_size.nsh"

!define PRODUCT Nivora
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nivora"
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An earlier installation is updated where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef SIGN
!finalize '${SIGN} "%1"' = 0
!uninstfinalize '${SIGN} "%1"' = 0
!endif

!define MUI_ICON "${PACKAGE_DIR}/assets/Nivora.ico"
!define MUI_UNICON "${PACKAGE_DIR}/assets/Nivora.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Nivora.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.UserFilesPage un.UserFilesPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ProgramRunning ${LANG_SIMPCHINESE} "Nivora 正在运行。$\r$\n请先关闭 Nivora，再点“重试”。"
LangString OldVersionFailed ${LANG_SIMPCHINESE} "无法移除旧版本的程序文件（$INSTDIR）。请关闭 Nivora 后重新安装。"
LangString UserFilesTitle ${LANG_SIMPCHINESE} "设置、数据和日志"
LangString UserFilesSubtitle ${LANG_SIMPCHINESE} "选择是否一并删除你的设置、表格和日志。"
LangString UserFilesNote ${LANG_SIMPCHINESE} "默认保留 config.json（设置，包括记住的“+”按钮位置）、data 文件夹（表格、台账和断点）和 logs 文件夹（日志）。它们留在 $INSTDIR，重新安装后继续使用。"
LangString UserFilesRemove ${LANG_SIMPCHINESE} "同时删除设置、数据和日志（不能恢复）"
LangString UserFilesConfirm ${LANG_SIMPCHINESE} "确定删除 $INSTDIR 中的设置、表格、台账和日志吗？删除后不能恢复。"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${PRODUCT}"

; A running program holds its executable open: nothing may be replaced or
; removed under it. Error level 2 when the user (or silent mode) gives up.
!macro WaitUntilProgramClosed
  ${If} ${FileExists} "$INSTDIR\Nivora.exe"
    check_running:
    ClearErrors
    FileOpen $0 "$INSTDIR\Nivora.exe" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY check_running
      SetErrorLevel 2
      Quit
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro WaitUntilProgramClosed
FunctionEnd

Section
  SetShellVarContext current
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ; The earlier version's own list of its files, run in place and in keep mode.
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR' $0
    ${If} $0 <> 0
      MessageBox MB_OK|MB_ICONSTOP "$(OldVersionFailed)" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}

  !include "${LISTS}/install_files.nsh"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Shortcuts start in the program's folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Nivora.exe"
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Nivora.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Nivora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${PACKAGE_SIZE_KB}
SectionEnd

; ---- uninstaller

Var RemoveUserFiles
Var RemoveUserFilesBox

Function un.onInit
  SetShellVarContext current
  StrCpy $RemoveUserFiles 0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/REMOVEDATA" $2
  ${IfNot} ${Errors}
    StrCpy $RemoveUserFiles 1
  ${EndIf}
  !insertmacro WaitUntilProgramClosed
FunctionEnd

Function un.UserFilesPage
  !insertmacro MUI_HEADER_TEXT "$(UserFilesTitle)" "$(UserFilesSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 60u "$(UserFilesNote)"
  Pop $0
  ${NSD_CreateCheckbox} 0 70u 100% 14u "$(UserFilesRemove)"
  Pop $RemoveUserFilesBox
  ${If} $RemoveUserFiles = 1
    ${NSD_Check} $RemoveUserFilesBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.UserFilesPageLeave
  ${NSD_GetState} $RemoveUserFilesBox $0
  StrCpy $RemoveUserFiles 0
  ${If} $0 = ${BST_CHECKED}
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(UserFilesConfirm)" IDYES +2
    Abort
    StrCpy $RemoveUserFiles 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${LISTS}/uninstall_files.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} $RemoveUserFiles = 1
    Delete "$INSTDIR\config.json"
    Delete "$INSTDIR\config.json.bak"
    Delete "$INSTDIR\config.json.tmp"
    RMDir /r "$INSTDIR\data"
    RMDir /r "$INSTDIR\logs"
  ${EndIf}
  ; Only when empty: kept files, or anything else the user put there, stay.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
