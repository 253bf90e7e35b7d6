; The uninstaller: removes what the install record names, the logon value and the entry of this
; folder, then the folder when nothing else is left in it. The store's files stay.
;
; Like every NSIS uninstaller it runs on from a copy of itself in the temporary folder, and the
; uninstall.exe that was started ends at once with 0. Started as `uninstall.exe /S _?=<folder>` it
; runs in place and its exit code is the outcome (uninstall.exe itself, and so the folder, stay).

Var Left ; how many recorded files could not be removed

; Deletes the recorded files but uninstall.exe and the empty recorded folders; writes what is left
; (and uninstall.exe, and the folders) into $PLUGINSDIR\left.txt. Uses $0-$3, $9.
Function un.RemoveRecorded
    StrCpy $Left 0
    FileOpen $0 "$INSTDIR\${RECORD}" r
    FileOpen $3 "$PLUGINSDIR\left.txt" w
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $1
        StrCpy $2 $1 1 -1
        ${If} $1 == ""
            ${Continue}
        ${ElseIf} $2 == "\"
            RMDir "$INSTDIR\$1"
        ${ElseIf} $1 != "uninstall.exe"
            ; the program just ended may hold its files a moment longer: up to 5 s
            StrCpy $9 0
            ${Do}
                Delete "$INSTDIR\$1"
                ${IfNot} ${FileExists} "$INSTDIR\$1"
                ${OrIf} $9 >= 20
                    ${ExitDo}
                ${EndIf}
                Sleep 250
                IntOp $9 $9 + 1
            ${Loop}
        ${EndIf}
        ${If} ${FileExists} "$INSTDIR\$1"
            FileWrite $3 "$1$\r$\n"
            ${If} $2 != "\"
            ${AndIf} $1 != "uninstall.exe"
                IntOp $Left $Left + 1
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $3
    FileClose $0
FunctionEnd

; Started as `${FINISH} /FINISH` (the Run value during a swap, at logon): finishes the swap that was
; cut short, puts the Run value and the entry back on the program, starts it, and uninstalls
; nothing. A file held at logon (a scanner looking at a new file) is tried again for a minute.
; Exit code 0, or 4 when a file could not be moved: then nothing is started (half a program would
; only show an error) and the Run value stays on ${FINISH} for the next logon.
Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/FINISH" $1
    ${If} ${Errors}
        Return
    ${EndIf}
    SetSilent silent
    SetShellVarContext current
    InitPluginsDir
    StrCpy $Stage "$INSTDIR\${STAGE}"
    StrCpy $Backup "$INSTDIR\${BACKUP}"
    StrCpy $R0 0
    ${Do}
        Call un.FinishPending
        ${IfNot} ${Errors}
            Exec '"$INSTDIR\${EXE}"'
            SetErrorLevel 0
            Quit
        ${EndIf}
        IntOp $R0 $R0 + 1
        ${If} $R0 >= 6
            SetErrorLevel 4
            Quit
        ${EndIf}
        Sleep 10000
    ${Loop}
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    InitPluginsDir
    ; An install cut short in the middle of its swap may have left the record aside: it is finished
    ; first, so that what is removed is one whole install.
    StrCpy $Stage "$INSTDIR\${STAGE}"
    StrCpy $Backup "$INSTDIR\${BACKUP}"
    Call un.FinishPending
    ${IfNot} ${FileExists} "$INSTDIR\${RECORD}"
        StrCpy $R9 "$(NO_RECORD)"
        StrCpy $R8 -12
        Call un.Report
        SetErrorLevel 2
        Return
    ${EndIf}
    Call un.EndProgram
    StrCpy $R4 ""
    Call un.ForgetRunValues
    Call un.RemoveRecorded
    ; What the program leaves in its folder, and what an install that was cut short left: its
    ; new files unpacked, or the earlier ones moved aside.
    Delete "$INSTDIR\brivatag.lock"
    Delete "$INSTDIR\config_cache.json.tmp"
    RMDir /r "$INSTDIR\${STAGE}"
    RMDir /r "$INSTDIR\${BACKUP}"
    Delete "$INSTDIR\${FINISH}"
    ${If} $Left > 0
        ; The entry and the uninstaller stay, with a record of what is left, for another try.
        CopyFiles /SILENT "$PLUGINSDIR\left.txt" "$INSTDIR\${RECORD}"
        StrCpy $R9 "$(LEFT_FILES)"
        StrCpy $R8 -12
        Call un.Report
        SetErrorLevel 4
        Return
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ; run in place (_?=): the record keeps naming it, so that the folder stays known as ours
        FileOpen $0 "$INSTDIR\${RECORD}" w
        FileWrite $0 "uninstall.exe$\r$\n"
        FileClose $0
    ${Else}
        Delete "$INSTDIR\${RECORD}"
    ${EndIf}
    StrCpy $R4 ""
    Call un.ForgetEntries
    ; Removed only when empty: lista.json, config_url.txt, config_cache.json and fotos\ stay.
    RMDir "$INSTDIR"
    ${If} ${FileExists} "$INSTDIR\*.*"
        DetailPrint "$(KEPT)"
    ${EndIf}
SectionEnd
