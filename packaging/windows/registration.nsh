; The install's entries in the registry: a Run value that starts the program at logon and an entry
; in the list of installed apps, one of each per install folder. Their names carry a checksum of
; the folder ("Brivatag 1A2B3C4D"); an entry is replaced or removed only when it names this folder
; (the Run value's command, the entry's InstallLocation), whatever its name, so that the entries
; of earlier versions, named plainly "Brivatag", are taken over as well.
;
; While the program files are swapped no moment leaves a whole program in the folder, so from just
; before the swap until the new files are in place both entries name ${FINISH}, a copy of the new
; uninstaller: at logon (/FINISH) it finishes the swap, puts the entries back on the program and
; starts it; started from the list of installed apps it finishes the swap and uninstalls.

Var RunName   ; the Run value of this folder
Var EntryKey  ; the key of this folder's entry in the list of installed apps
Var OldRun    ; what the Run value held before, for a failed install to put back
Var OldEntry  ; the entry's InstallLocation before: empty when the entry is new
Var OldVersion ; and its DisplayVersion
Var OldSize    ; and its EstimatedSize

!define FINISH_COMMAND '"$INSTDIR\${FINISH}"'

!macro NAME_THIS_INSTALL un
; Sets $RunName and $EntryKey from the folder's long path. Uses $0-$2.
Function ${un}NameThisInstall
    System::Call 'kernel32::GetLongPathNameW(w "$INSTDIR", w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
    ${If} $1 = 0
        StrCpy $0 $INSTDIR
    ${EndIf}
    StrLen $1 $0
    IntOp $1 $1 * 2
    System::Call 'ntdll::RtlComputeCrc32(i 0, w r0, i r1) i .r2'
    IntFmt $2 "%08X" $2
    StrCpy $RunName "${APP} $2"
    StrCpy $EntryKey "${UNINSTALL_ROOT}\${APP} $2"
FunctionEnd

; Once the program files are in place: the Run value and the entry of this folder, where they are,
; name the program and its uninstaller again. Sets the error flag when a write failed. Uses $0.
Function ${un}PointAtProgram
    ClearErrors
    ReadRegStr $0 HKCU "${RUN_KEY}" $RunName
    ${If} $0 != ""
        WriteRegStr HKCU "${RUN_KEY}" $RunName '"$INSTDIR\${EXE}"'
    ${EndIf}
    ClearErrors
    ReadRegStr $0 HKCU $EntryKey "InstallLocation"
    ${If} $0 != ""
        WriteRegStr HKCU $EntryKey "UninstallString" '"$INSTDIR\uninstall.exe"'
        WriteRegStr HKCU $EntryKey "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ${EndIf}
FunctionEnd
!macroend
!insertmacro NAME_THIS_INSTALL ""
!insertmacro NAME_THIS_INSTALL "un."

!macro FORGET_ENTRIES un
; Deletes every Run value that starts this folder's program, but the one named $R4.
; Uses $0-$3, $R0-$R3.
Function ${un}ForgetRunValues
    StrCpy $0 0
    StrCpy $R3 "$INSTDIR\${EXE}"
    ${Do}
        ClearErrors
        EnumRegValue $1 HKCU "${RUN_KEY}" $0
        ${If} ${Errors}
        ${OrIf} $1 == ""
            ${ExitDo}
        ${EndIf}
        ReadRegStr $2 HKCU "${RUN_KEY}" $1
        ; the command as this installer writes it: the program's path in quotes, or bare
        StrCpy $3 $2 1
        ${If} $3 == '"'
            StrCpy $2 $2 -1 1
        ${EndIf}
        StrCpy $R1 0
        ${If} $1 != $R4
            StrCpy $R2 $2
            Call ${un}SameFile
        ${EndIf}
        ${If} $R1 = 1
            DeleteRegValue HKCU "${RUN_KEY}" $1
        ${Else}
            IntOp $0 $0 + 1
        ${EndIf}
    ${Loop}
FunctionEnd

; Deletes every ${APP} entry of the list of installed apps whose InstallLocation is this folder,
; but the key named $R4. Uses $0-$3, $R0-$R3.
Function ${un}ForgetEntries
    StrCpy $0 0
    StrCpy $R3 $INSTDIR
    ${Do}
        ClearErrors
        EnumRegKey $1 HKCU "${UNINSTALL_ROOT}" $0
        ${If} ${Errors}
        ${OrIf} $1 == ""
            ${ExitDo}
        ${EndIf}
        StrCpy $3 $1 ${APP_LENGTH}
        ReadRegStr $R2 HKCU "${UNINSTALL_ROOT}\$1" "InstallLocation"
        StrCpy $R1 0
        ${If} $3 == "${APP}"
        ${AndIf} "${UNINSTALL_ROOT}\$1" != $R4
            Call ${un}SameFile
        ${EndIf}
        ${If} $R1 = 1
            DeleteRegKey HKCU "${UNINSTALL_ROOT}\$1"
        ${Else}
            IntOp $0 $0 + 1
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro FORGET_ENTRIES ""
!insertmacro FORGET_ENTRIES "un."

; Just before the swap: writes the finisher, this folder's Run value and entry naming it, then
; forgets the older ones of the same folder. Sets the error flag when a write failed.
; Uses $0-$4, $R4, $R8, $R9.
Function Register
    Call NameThisInstall
    ReadRegStr $OldRun HKCU "${RUN_KEY}" $RunName
    ReadRegStr $OldEntry HKCU $EntryKey "InstallLocation"
    ReadRegStr $OldVersion HKCU $EntryKey "DisplayVersion"
    ReadRegDWORD $OldSize HKCU $EntryKey "EstimatedSize"
    ; An older version over a newer one is allowed (a store going back), and said.
    ${If} $OldVersion != ""
        StrCpy $0 $OldVersion
        ${VersionCompare} "${VERSION}" $0 $1
        ${If} $1 = 2
            StrCpy $R9 "$(DOWNGRADE)"
            StrCpy $R8 -11
            Call Report
        ${EndIf}
    ${EndIf}
    ${GetSize} "$Stage" "/S=0K" $4 $1 $2
    StrCpy $3 "${APP}"
    ${If} $INSTDIR != "$LOCALAPPDATA\Programs\${APP}"
        StrCpy $3 "${APP} ($INSTDIR)"
    ${EndIf}
    ClearErrors
    WriteUninstaller "$INSTDIR\${FINISH}"
    ${IfNot} ${FileExists} "$INSTDIR\${FINISH}"
        SetErrors
    ${EndIf}
    WriteRegStr HKCU "${RUN_KEY}" $RunName '${FINISH_COMMAND} /FINISH'
    WriteRegStr HKCU $EntryKey "DisplayName" $3
    WriteRegStr HKCU $EntryKey "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU $EntryKey "Publisher" "${APP}"
    WriteRegStr HKCU $EntryKey "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKCU $EntryKey "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU $EntryKey "UninstallString" '${FINISH_COMMAND}'
    WriteRegStr HKCU $EntryKey "QuietUninstallString" '${FINISH_COMMAND} /S'
    WriteRegDWORD HKCU $EntryKey "NoModify" 1
    WriteRegDWORD HKCU $EntryKey "NoRepair" 1
    WriteRegDWORD HKCU $EntryKey "EstimatedSize" $4
    ${If} ${Errors}
        Return
    ${EndIf}
    StrCpy $R4 $RunName
    Call ForgetRunValues
    StrCpy $R4 $EntryKey
    Call ForgetEntries
    ClearErrors
FunctionEnd

; After a failed install: the Run value as it was, no entry where there was none, an earlier entry
; of this folder as it was, and no finisher.
Function UnRegister
    ${If} $RunName == ""
        Return
    ${EndIf}
    Delete "$INSTDIR\${FINISH}"
    ${If} $OldRun == ""
        DeleteRegValue HKCU "${RUN_KEY}" $RunName
    ${Else}
        WriteRegStr HKCU "${RUN_KEY}" $RunName $OldRun
    ${EndIf}
    ${If} $OldEntry == ""
        DeleteRegKey HKCU $EntryKey
        Return
    ${EndIf}
    WriteRegStr HKCU $EntryKey "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU $EntryKey "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ${If} $OldVersion != ""
        WriteRegStr HKCU $EntryKey "DisplayVersion" $OldVersion
    ${EndIf}
    ${If} $OldSize != ""
        WriteRegDWORD HKCU $EntryKey "EstimatedSize" $OldSize
    ${EndIf}
FunctionEnd
