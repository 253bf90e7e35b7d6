; The install folder: whether it may be installed into, and the swap of the program files.
;
; The folder may hold, besides an earlier install, only the store's files and what the program
; leaves there; the earlier install is known by its install record (${RECORD}), which names every
; file and folder it put in place, or, for versions that kept no record, by their entry in the list
; of installed apps. The new files are first unpacked into ${STAGE}\ inside the folder (a folder
; that cannot be written fails there, before anything is touched), the earlier files then moved
; into ${BACKUP}\ and the new ones into place; a failure on the way moves everything back. A run
; that was cut short (killed, a power cut) is finished by FinishPending: by the next installer, by
; the uninstaller, or at the next logon by ${FINISH} (registration.nsh).

Var Stage      ; $INSTDIR\${STAGE}
Var Backup     ; $INSTDIR\${BACKUP}
Var NewRecord  ; the record of this installer's files, in $PLUGINSDIR
Var OldRecord  ; the earlier install's record, in $PLUGINSDIR (missing when there is none)
Var Created    ; 1 when the install folder was made by this run
Var Phase      ; 1 while earlier files are moved out, 2 while new ones are moved in

; Takes the line break off the end of a line read from a file. Uses $9.
!macro CHOMP var
    ${Do}
        StrCpy $9 ${var} 1 -1
        ${If} $9 == "$\r"
        ${OrIf} $9 == "$\n"
            StrCpy ${var} ${var} -1
        ${Else}
            ${ExitDo}
        ${EndIf}
    ${Loop}
!macroend

!macro RECORD_NAMES un
; $R7 = 1 when the record $R5 names $R6, as a file or as a folder above what it names (letter case
; aside). Uses $5-$9.
Function ${un}RecordNames
    StrCpy $R7 0
    ClearErrors
    FileOpen $5 $R5 r
    ${If} ${Errors}
        Return
    ${EndIf}
    StrLen $7 "$R6\"
    ${Do}
        ClearErrors
        FileRead $5 $6
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $6
        StrCpy $8 $6 $7
        ${If} $6 == $R6
        ${OrIf} $8 == "$R6\"
            StrCpy $R7 1
            ${ExitDo}
        ${EndIf}
    ${Loop}
    FileClose $5
FunctionEnd
!macroend
!insertmacro RECORD_NAMES ""
!insertmacro RECORD_NAMES "un."

; $R7 = 1 when $R6, a name in the install folder itself, is one of the store's files, one that the
; program leaves, or one of this installer's own.
Function IsStoreOrOwnName
    StrCpy $R7 1
    ${Select} $R6
        ${Case5} "lista.json" "config_url.txt" "config_cache.json" "fotos" "brivatag.lock"
        ${Case4} "config_cache.json.tmp" "config_url.txt.new" "${RECORD}" "${STAGE}"
        ${Case2} "${BACKUP}" "${FINISH}"
        ${CaseElse}
            StrCpy $R7 0
    ${EndSelect}
FunctionEnd

; Refuses (through FAIL) a folder that holds anything but an earlier install and the store's files,
; and a new file that would replace one the earlier install did not put there. Sets $OldRecord.
; Uses $0-$9, $R5-$R7.
Function CheckFolder
    StrCpy $OldRecord "$PLUGINSDIR\old-record.txt"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        ${If} ${FileExists} "$INSTDIR"
            !insertmacro FAIL 2 "$(NOT_A_FOLDER)"
        ${EndIf}
        Return ; a new folder
    ${EndIf}
    ReadRegStr $0 HKCU "${UNINSTALL_ROOT}\${APP}" "InstallLocation"
    ${If} ${FileExists} "$INSTDIR\${RECORD}"
        CopyFiles /SILENT "$INSTDIR\${RECORD}" $OldRecord
    ${ElseIf} $0 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
        ; a version that kept no record, in the one folder it knew: the same files as now
        CopyFiles /SILENT $NewRecord $OldRecord
    ${EndIf}
    StrCpy $R5 $OldRecord
    FindFirst $0 $R6 "$INSTDIR\*.*"
    ${DoUntil} $R6 == ""
        ${If} $R6 != "."
        ${AndIf} $R6 != ".."
            Call IsStoreOrOwnName
            ${If} $R7 = 0
                Call RecordNames
            ${EndIf}
            ${If} $R7 = 0
                FindClose $0
                !insertmacro FAIL 2 "$(FOREIGN_FILES)"
            ${EndIf}
        ${EndIf}
        FindNext $0 $R6
    ${Loop}
    FindClose $0
    ; What the new install puts in place was the earlier install's, or is not there at all.
    FileOpen $0 $NewRecord r
    ${Do}
        ClearErrors
        FileRead $0 $R6
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $R6
        StrCpy $1 $R6 1 -1
        ${If} $1 != "\"
        ${AndIf} ${FileExists} "$INSTDIR\$R6"
            Call RecordNames
            ${If} $R7 = 0
                FileClose $0
                !insertmacro FAIL 2 "$(FOREIGN_FILES)"
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $0
FunctionEnd

; Makes the folder when it is missing and unpacks the new files into $Stage, with the uninstaller
; and the record. Fails (FAIL 4) when the folder cannot be written.
Function StageFiles
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        ClearErrors
        CreateDirectory $INSTDIR
        ${If} ${Errors}
            !insertmacro FAIL 4 "$(CANNOT_WRITE)"
        ${EndIf}
        StrCpy $Created 1
    ${EndIf}
    RMDir /r $Stage ; what an interrupted run left
    RMDir /r $Backup
    ClearErrors
    CreateDirectory $Stage
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_WRITE)"
    ${EndIf}
    SetOutPath $Stage
    ClearErrors
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$Stage\uninstall.exe"
    CopyFiles /SILENT $NewRecord "$Stage\${RECORD}"
    SetOutPath $PLUGINSDIR ; so that no handle is held on the folder
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$Stage\${RECORD}"
        !insertmacro FAIL 4 "$(CANNOT_WRITE)"
    ${EndIf}
FunctionEnd

!macro MOVE_ONE un
; Renames $R6\$1 to $R7\$1, making the folders it needs. A program just ended may hold its files a
; moment longer: up to 5 s. Sets the error flag when the file could not be moved. Uses $2.
Function ${un}MoveOne
    ${GetParent} "$R7\$1" $2
    CreateDirectory $2
    StrCpy $2 0
    ${Do}
        ClearErrors
        Rename "$R6\$1" "$R7\$1"
        ${IfNot} ${Errors} ; (which clears the flag)
            Return
        ${EndIf}
        ${If} $2 >= 20
            SetErrors
            Return
        ${EndIf}
        Sleep 250
        IntOp $2 $2 + 1
    ${Loop}
FunctionEnd
!macroend
!insertmacro MOVE_ONE ""
!insertmacro MOVE_ONE "un."

; Moves each file named by the record $R5 from the folder $R6 into the folder $R7; the error flag
; tells that a move failed, and then no more are tried. Files that are not in $R6 are passed over.
; Uses $0-$2, $9.
Function MoveRecorded
    ClearErrors
    FileOpen $0 $R5 r
    ${If} ${Errors}
        ClearErrors
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $1
        StrCpy $2 $1 1 -1
        ${If} $1 != ""
        ${AndIf} $2 != "\"
        ${AndIf} ${FileExists} "$R6\$1"
            Call MoveOne
            ${If} ${Errors}
                FileClose $0
                SetErrors
                Return
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $0
    ClearErrors
FunctionEnd

!macro FINISH_PENDING un
; Removes the folders named by the record $R5 under $R6 that are empty. Uses $0-$2, $9.
Function ${un}RemoveRecordedFolders
    ClearErrors
    FileOpen $0 $R5 r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $1
        StrCpy $2 $1 1 -1
        ${If} $2 == "\"
            RMDir "$R6\$1"
        ${EndIf}
    ${Loop}
    FileClose $0
FunctionEnd

; Puts in place the files named by the record $R3 that are still in the folder $R1, each after its
; namesake in the install folder has gone aside into $R2; then sets aside the files of the record
; $R4 that $R3 does not name, and puts the record $R1\${RECORD} in place. Every step is one rename
; that a later run does not need again, so a run cut short leaves only the rest to do. Sets the
; error flag when a file could not be moved. Uses $0-$4, $R5-$R7 (and $5-$9).
Function ${un}RollTo
    ClearErrors
    FileOpen $3 $R3 r
    ${IfNot} ${Errors}
        ${Do}
            ClearErrors
            FileRead $3 $1
            ${If} ${Errors}
                ${ExitDo}
            ${EndIf}
            !insertmacro CHOMP $1
            StrCpy $4 $1 1 -1
            ${If} $1 != ""
            ${AndIf} $4 != "\"
            ${AndIf} ${FileExists} "$R1\$1"
                StrCpy $4 0
                ${If} ${FileExists} "$INSTDIR\$1"
                    Delete "$R2\$1"
                    StrCpy $R6 $INSTDIR
                    StrCpy $R7 $R2
                    Call ${un}MoveOne
                    IfErrors 0 +2
                        StrCpy $4 1
                ${EndIf}
                ${If} $4 = 0
                    StrCpy $R6 $R1
                    StrCpy $R7 $INSTDIR
                    Call ${un}MoveOne
                    IfErrors 0 +2
                        StrCpy $4 1
                ${EndIf}
                ${If} $4 = 1
                    FileClose $3
                    SetErrors
                    Return
                ${EndIf}
            ${EndIf}
        ${Loop}
        FileClose $3
    ${EndIf}
    ClearErrors
    FileOpen $3 $R4 r
    ${IfNot} ${Errors}
        ${Do}
            ClearErrors
            FileRead $3 $1
            ${If} ${Errors}
                ${ExitDo}
            ${EndIf}
            !insertmacro CHOMP $1
            StrCpy $4 $1 1 -1
            ${If} $1 != ""
            ${AndIf} $4 != "\"
            ${AndIf} ${FileExists} "$INSTDIR\$1"
                StrCpy $R5 $R3
                StrCpy $R6 $1
                Call ${un}RecordNames
                ${If} $R7 = 0
                    StrCpy $R6 $INSTDIR
                    StrCpy $R7 $R2
                    Call ${un}MoveOne
                    ${If} ${Errors}
                        FileClose $3
                        SetErrors
                        Return
                    ${EndIf}
                ${EndIf}
            ${EndIf}
        ${Loop}
        FileClose $3
        StrCpy $R5 $R4
        StrCpy $R6 $INSTDIR
        Call ${un}RemoveRecordedFolders
    ${EndIf}
    ClearErrors
    ${If} ${FileExists} "$R1\${RECORD}"
        StrCpy $1 "${RECORD}"
        ${If} ${FileExists} "$INSTDIR\${RECORD}"
            Delete "$R2\${RECORD}"
            StrCpy $R6 $INSTDIR
            StrCpy $R7 $R2
            Call ${un}MoveOne
            ${If} ${Errors}
                Return
            ${EndIf}
        ${EndIf}
        StrCpy $R6 $R1
        StrCpy $R7 $INSTDIR
        Call ${un}MoveOne
    ${EndIf}
FunctionEnd

; Finishes a swap that was cut short, from whichever records are where: while the new record is in
; $Stage, not every new file is in place and the update goes on; once it is in the install folder
; only the dropping of the earlier files was left; with neither (a failed install cut short while
; it put the earlier files back) the earlier install goes back. Sets the error flag when a file
; could not be moved. Uses $0-$4, $R1-$R7 (and $5-$9).
Function ${un}FinishSwap
    StrCpy $R3 "$PLUGINSDIR\finish-target.txt"
    StrCpy $R4 "$PLUGINSDIR\finish-other.txt"
    Delete $R3
    Delete $R4
    StrCpy $R1 $Stage
    StrCpy $R2 $Backup
    ${If} ${FileExists} "$Stage\${RECORD}"
        CopyFiles /SILENT "$Stage\${RECORD}" $R3
        ${If} ${FileExists} "$Backup\${RECORD}"
            CopyFiles /SILENT "$Backup\${RECORD}" $R4
        ${Else}
            CopyFiles /SILENT "$INSTDIR\${RECORD}" $R4
        ${EndIf}
    ${ElseIf} ${FileExists} "$INSTDIR\${RECORD}"
        CopyFiles /SILENT "$INSTDIR\${RECORD}" $R3
        CopyFiles /SILENT "$Backup\${RECORD}" $R4
    ${Else}
        CopyFiles /SILENT "$Backup\${RECORD}" $R3
        StrCpy $R1 $Backup
        StrCpy $R2 $Stage
    ${EndIf}
    ClearErrors
    Call ${un}RollTo
FunctionEnd

; Finishes what a run cut short left: the swap, the service address it was to write, the Run value
; and the entry back on the program, and the folders and the finisher it left. The error flag tells
; that a file could not be moved: the rest stays for a later run. Uses $0-$4, $R1-$R7 (and $5-$9).
Function ${un}FinishPending
    ${If} ${FileExists} "$Stage\${RECORD}"
    ${OrIf} ${FileExists} "$Backup\${RECORD}"
        Call ${un}FinishSwap
        ${If} ${Errors}
            SetErrors
            Return
        ${EndIf}
        Call ${un}FindDataFolder
        ${If} ${FileExists} "$DataDir\config_url.txt.new"
            ; MOVEFILE_REPLACE_EXISTING
            System::Call 'kernel32::MoveFileExW(w "$DataDir\config_url.txt.new", w "$DataDir\config_url.txt", i 1) i .r0'
        ${EndIf}
    ${ElseIfNot} ${FileExists} "$INSTDIR\${FINISH}"
        ClearErrors
        Return ; nothing was cut short
    ${EndIf}
    Call ${un}NameThisInstall
    Call ${un}PointAtProgram
    RMDir /r $Stage
    RMDir /r $Backup
    ; the finisher's own file: it runs from a copy of itself, whose start may hold it a moment
    StrCpy $0 0
    ${Do}
        Delete "$INSTDIR\${FINISH}"
        ${IfNot} ${FileExists} "$INSTDIR\${FINISH}"
        ${OrIf} $0 >= 20
            ${ExitDo}
        ${EndIf}
        Sleep 250
        IntOp $0 $0 + 1
    ${Loop}
    ClearErrors
FunctionEnd
!macroend

; The earlier files out into $Backup, the new ones in from $Stage. Each file is one rename, and
; the records move last, so that FinishPending can tell how far a run that was cut short came.
Function SwapFiles
    StrCpy $Phase 1
    ClearErrors
    CreateDirectory $Backup
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$Backup\*.*"
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
    StrCpy $R5 $OldRecord
    StrCpy $R6 $INSTDIR
    StrCpy $R7 $Backup
    Call MoveRecorded
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\${RECORD}"
        Rename "$INSTDIR\${RECORD}" "$Backup\${RECORD}"
        ${If} ${Errors}
            !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
        ${EndIf}
    ${EndIf}
    StrCpy $Phase 2
    StrCpy $R5 "$Stage\${RECORD}"
    StrCpy $R6 $Stage
    StrCpy $R7 $INSTDIR
    Call MoveRecorded
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
    Rename "$Stage\${RECORD}" "$INSTDIR\${RECORD}"
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
FunctionEnd

; After a failure: the new files out, the earlier ones back, the folder as it was. The earlier
; record goes into $Backup and the new one away first: a run cut short from then on is taken by
; FinishPending for the failed one that it is, and the earlier install goes back there too.
Function PutBack
    ${If} $Phase = 1
    ${AndIf} ${FileExists} "$INSTDIR\${RECORD}"
        Rename "$INSTDIR\${RECORD}" "$Backup\${RECORD}"
    ${EndIf}
    Delete "$Stage\${RECORD}"
    ${If} $Phase >= 2
        Delete "$INSTDIR\${RECORD}"
    ${EndIf}
    ${If} $Phase >= 1
        StrCpy $R1 $Backup
        StrCpy $R2 $Stage
        StrCpy $R3 $OldRecord
        StrCpy $R4 $NewRecord
        Call RollTo
    ${EndIf}
    RMDir /r $Stage
    RMDir /r $Backup
    ${If} $Created = 1
        RMDir $INSTDIR
    ${EndIf}
FunctionEnd

; After a success: the earlier files, and their folders that the new install does not use. The
; program just ended may hold its old file a moment longer: up to 5 s, else the next install
; removes what is left.
Function DropBackup
    RMDir /r $Stage
    StrCpy $0 0
    ${Do}
        RMDir /r $Backup
        ${IfNot} ${FileExists} "$Backup\*.*"
        ${OrIf} $0 >= 20
            ${ExitDo}
        ${EndIf}
        Sleep 250
        IntOp $0 $0 + 1
    ${Loop}
    StrCpy $R5 $OldRecord
    StrCpy $R6 $INSTDIR
    Call RemoveRecordedFolders
    Delete "$INSTDIR\${FINISH}"
FunctionEnd
!insertmacro FINISH_PENDING ""
!insertmacro FINISH_PENDING "un."
